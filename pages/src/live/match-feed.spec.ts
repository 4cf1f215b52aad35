import { describe, expect, it } from 'vitest'
import { createLiveDirector } from './director'
import { buildMatchUpdateData, readMatch } from './match-feed'
import { createFakeWorld, settle } from './test-fakes'
import type { JsonRecord } from './types'

const parseTeamColor = (text: unknown) => (typeof text === 'string' && text ? JSON.parse(text) : {})

const cloudMatch: JsonRecord = {
  id: 31,
  currentPeriod: 'Q-2',
  teamColor: '{"101":{"color":"#ff0000","text_color":"#111111"}}',
  participants: [
    { side: 'home', participantId: 101, participantName: '猛龙队', nameSnapshot: '猛龙', avatarSnapshot: 'logos/101.png', score: 12 },
    { side: 'guest', participantId: 202, participantName: '飞虎队', score: 9 },
  ],
}

describe('reading the match for the score bar', () => {
  it('takes names, avatars, scores and colours by side, with defaults', () => {
    const match = readMatch(cloudMatch, parseTeamColor)
    expect(match.home).toEqual({ id: 101, name: '猛龙', short_name: '猛龙', avatar: 'logos/101.png', score: 12, color: '#ff0000', text_color: '#111111' })
    expect(match.guest).toEqual({ id: 202, name: '飞虎队', short_name: '飞虎队', avatar: undefined, score: 9, color: '#006EFF', text_color: '#ffffff' })
    expect(match.now_stage).toBe('Q-2')
    const empty = readMatch({ id: 1 }, parseTeamColor)
    expect([empty.home.name, empty.guest.name, empty.home.color, empty.now_stage]).toEqual(['主队', '客队', '#ffffff', ''])
  })

  it.each([
    { name: 'statistics teams by team id', stat: [{ participantId: 202, score: 30, totals: { foul: 4 }, stageTotals: { 'Q-2': { foul: 2 } } }], expected: ['12', '30', 0, 2] },
    { name: 'the three foul kinds of the current period', stat: [{ participantId: 101, score: 1, totals: { foul: 9 }, stageTotals: { 'Q-1': { foul: 5 }, 'Q-2': { foul: 1, tech_foul: 1, flagrant_foul: 1, timeout: 2 } } }], expected: ['1', '9', 3, 0] },
    { name: 'match totals without period figures', stat: [{ participantId: 202, score: 30, totals: { foul: 4 } }], expected: ['12', '30', 0, 0] },
    { name: 'no statistics', stat: [], expected: ['12', '9', 0, 0] },
    { name: 'statistics without totals', stat: [{ participantId: 101, score: 15 }], expected: ['15', '9', 0, 0] },
  ])('scores and fouls from $name', ({ stat, expected }) => {
    const data = buildMatchUpdateData(readMatch(cloudMatch, parseTeamColor), stat, '第二节', {})
    expect([data.home_score, data.guest_score, data.home_fouls, data.guest_fouls]).toEqual(expected)
  })

  it('finds statistics teams by side when the match has no team ids', () => {
    const match = readMatch({ id: 1, currentPeriod: 'Q-1', participants: [] }, parseTeamColor)
    const data = buildMatchUpdateData(match, [{ side: 'guest', score: 7, stageTotals: { 'Q-1': { foul: 2 } } }], '', {})
    expect([data.guest_score, data.guest_fouls, data.home_score]).toEqual(['7', 2, '0'])
  })

  it('adds up records when the match has them: points by kind, fouls of the current period only', () => {
    const match = { ...readMatch(cloudMatch, parseTeamColor), records: [
      { team_id: 101, statType: 'three_shot_sink', period: 'Q-1' },
      { team_id: 202, statType: 'free_throw_sink', period: 'Q-2' },
      { team_id: 202, stat_type: 'perimeter_shot_sink', period: 'Q-2' },
      { team_id: 101, statType: 'foul', period: 'Q-1' },
      { team_id: 101, statType: 'technical_foul', period: 'Q-2' },
      { team_id: 101, statType: 'three_shot_sink', period: 'Q-2', undoOf: 3 },
    ] }
    const data = buildMatchUpdateData(match, [], '', {})
    expect([data.home_score, data.guest_score, data.home_fouls, data.guest_fouls]).toEqual(['3', '3', 1, 0])
  })

  it('leaves out optional fields that are empty', () => {
    const data = buildMatchUpdateData(readMatch(cloudMatch, parseTeamColor), [], '', { home: 'data:image/png;base64,AA' })
    expect(Object.keys(data).sort()).toEqual(
      ['guest_color', 'guest_fouls', 'guest_name', 'guest_score', 'guest_text_color', 'home_color', 'home_fouls', 'home_logo', 'home_name', 'home_score', 'home_text_color'].sort(),
    )
  })
})

describe('pushing the match', () => {
  it('never lets an older refresh land after a newer one', async () => {
    const world = createFakeWorld()
    const director = createLiveDirector(world.deps)
    await director.open()
    world.actions.length = 0
    const answers: Array<(value: unknown) => void> = []
    world.routes.set('GET /user/match/31', () => new Promise((resolve) => answers.push(resolve)))
    world.routes.set('GET /user/match/stat', () => ({ teams: [] }))
    world.fire('match:current-changed', { matchId: 31 })
    world.fire('match:data-changed', { matchId: 31, kind: 'stage', stage: 'Q-2' })
    await settle()
    expect(answers).toHaveLength(2)
    answers[1]({ ...cloudMatch, participants: [{ side: 'home', participantId: 101, score: 50 }] })
    await settle(60)
    answers[0]({ ...cloudMatch, participants: [{ side: 'home', participantId: 101, score: 40 }] })
    await settle(60)
    const updates = world.actions.filter((a) => a.cmd === 'match_update').map((a) => (a.data as JsonRecord).home_score)
    expect(updates).toEqual(['50'])
    expect((world.actions[0].data as JsonRecord).stage).toBe('第二节')
    expect(director.context.state.lastPushedMatchId).toBe(31)
  })

  it.each([
    { from: 'a scorekeeper window', stage: 'Q-2', shown: '第二节' },
    { from: 'the live room', stage: 'Q-2', shown: '第二节' },
    { from: 'a scorekeeper window', stage: 'H-1', shown: 'H-1' },
    { from: 'the live room', stage: 'H-1', shown: 'H-1' },
  ])('a stage "$stage" set from $from reads "$shown" on the score bar', async ({ from, stage, shown }) => {
    const world = createFakeWorld()
    world.routes.set('GET /user/match/31', () => cloudMatch)
    world.routes.set('GET /user/match/stat', () => ({ teams: [] }))
    const director = createLiveDirector(world.deps)
    await director.open()
    world.actions.length = 0
    if (from === 'the live room') world.sockets[0].onMessage('changeMatchStage', { match_id: 31, stage })
    else world.fire('match:data-changed', { matchId: 31, kind: 'stage', stage })
    await settle(60)
    expect(world.actions.filter((a) => a.cmd === 'match_update').map((a) => (a.data as JsonRecord).stage)).toEqual([shown])
  })

  it('statistics that could not be read leave the bar showing this match as it was, not at zero fouls', async () => {
    const world = createFakeWorld()
    const stat = { teams: [{ participantId: 101, score: 14, stageTotals: { 'Q-2': { foul: 3 } } }] }
    const stats: unknown[] = [stat, Promise.reject(new Error('HTTP 502')), { teams: [{ ...stat.teams[0], score: 16 }] }]
    world.routes.set('GET /user/match/31', () => cloudMatch)
    world.routes.set('GET /user/match/stat', () => stats.shift())
    const director = createLiveDirector(world.deps)
    await director.open()
    world.actions.length = 0
    const shown = () => world.actions.filter((a) => a.cmd === 'match_update').map((a) => [(a.data as JsonRecord).home_score, (a.data as JsonRecord).home_fouls])
    for (let change = 0; change < 3; change += 1) {
      world.fire('match:data-changed', { matchId: 31, kind: 'record' })
      await settle(60)
    }
    expect(shown()).toEqual([['14', 3], ['16', 3]])
  })

  it('inlines the team logos from the file origin', async () => {
    const world = createFakeWorld()
    world.images.set('http://files.test/logos/101.png', { ok: true, base64: 'TE9HTw==', byteLength: 4, contentType: 'image/png' })
    world.routes.set('GET /user/match/31', () => cloudMatch)
    world.routes.set('GET /user/match/stat', () => Promise.reject(new Error('no stats')))
    const director = createLiveDirector(world.deps)
    await director.open()
    world.fire('match:current-changed', { matchId: '31.9' })
    await settle(60)
    const data = world.actions.find((a) => a.cmd === 'match_update')?.data as JsonRecord
    expect(data.home_logo).toBe('data:image/png;base64,TE9HTw==')
    expect(data.home_score).toBe('12')
    // The same match again, already pushed, sends nothing more.
    world.fire('match:current-changed', { matchId: 31 })
    await settle(60)
    expect(world.cmds().filter((c) => c === 'match_update')).toHaveLength(1)
  })

  it('answers a query for the current match and ignores changes to other matches', async () => {
    const world = createFakeWorld()
    world.routes.set('GET /user/match/31', () => cloudMatch)
    world.routes.set('GET /user/match/stat', () => ({ teams: [] }))
    const director = createLiveDirector(world.deps)
    await director.open()
    world.fire('match:current-query')
    expect(world.relays).toEqual([])
    // A match the competitions manager ends is not taken up as the broadcast's match.
    world.fire('match:data-changed', { matchId: 33, kind: 'status', source: 'games', status: 2 })
    await settle(60)
    world.fire('match:current-query')
    expect(world.relays).toEqual([])
    world.fire('match:data-changed', { matchId: 31, kind: 'record' })
    await settle(60)
    world.fire('match:current-query')
    expect(world.relays).toEqual([['match:current-changed', { matchId: 31 }]])
    world.actions.length = 0
    world.fire('match:data-changed', { matchId: 32, kind: 'record' })
    await settle(60)
    expect(world.actions).toEqual([])
  })
})
