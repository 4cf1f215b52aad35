import { describe, expect, it } from 'vitest'
import {
  analysis,
  comparePlayers,
  foulBadge,
  foulColor,
  numberTaken,
  otherStarters,
  proStatEvents,
  quickScoreButtons,
  sortedPlayers,
  timeoutBadge,
  eventTypesOf,
  type LegacyRecord,
  type StatPlayer,
} from './figures'

const player = (entityId: number, fields: Partial<StatPlayer> = {}): StatPlayer => ({
  entityId,
  name: '',
  number: '',
  memberType: 'athlete',
  isPresent: true,
  isStarter: false,
  onCourt: false,
  points: 0,
  stats: {},
  ...fields,
})

const types = eventTypesOf({
  event_types: [
    { key: 'three', name: '三分', kind: 'stat', category: 'score', points: 3 },
    { key: 'two', name: '两分', kind: 'stat', category: 'score', points: 2 },
    { key: 'and_one', name: '加罚', kind: 'stat', category: 'score', points: 1, extra: true },
    { key: 'one', name: '罚球', kind: 'stat', category: 'score', points: 1 },
    { key: 'foul', name: '犯规', kind: 'stat', category: 'foul', points: 0 },
    { key: 'tech_foul', name: '技术犯规', kind: 'stat', category: 'foul', points: 0 },
    { key: 'clock', name: '计时', kind: 'control', points: 5 },
  ],
})

describe('figures from the statistics reply', () => {
  const stat = {
    teams: [
      {
        participantId: 7,
        score: 12,
        totals: { foul: 3, tech_foul: 1, flagrant_foul: 1, timeout: 2 },
        stageTotals: { 'Q-1': { foul: 2, timeout: 1 }, 'Q-2': { tech_foul: 1, timeout: 1 } },
        players: [{ entityId: 70, points: 9, stats: { foul: 2, flagrant_foul: 1 } }],
      },
      { participantId: 8, score: '4', totals: {}, stageTotals: null, players: [] },
      { participantId: 99, score: 100, totals: { foul: 9 } },
    ],
  }
  const result = analysis({ homeId: 7, guestId: 8, periods: ['R-0', 'Q-1', 'Q-2', 'Q-3'], stat, records: [], legacy: false, eventTypes: types })

  it('adds the three foul keys per team, period and player; period scores stay 0', () => {
    expect(result.home.total).toEqual({ score: 12, fouls: 5, timeouts: 2 })
    expect(result.home.periods['Q-1']).toEqual({ score: 0, fouls: 2, timeouts: 1 })
    expect(result.home.periods['Q-2']).toEqual({ score: 0, fouls: 1, timeouts: 1 })
    expect(result.guest.total).toEqual({ score: 4, fouls: 0, timeouts: 0 })
    expect(result.players[70]).toEqual({ score: 9, fouls: 3 })
  })

  it.each([
    ['Q-1', 2, 2],
    ['Q-2', 1, 2],
    ['Q-3', 0, 0],
  ])('in %s the home badges show fouls %i and timeouts %i', (current, fouls, timeouts) => {
    const window = current === 'Q-3' ? ['Q-3', 'Q-4'] : ['Q-1', 'Q-2']
    expect([foulBadge(result.home, current), timeoutBadge(result.home, window)]).toEqual([fouls, timeouts])
  })
})

describe('figures from legacy records', () => {
  const record = (event: string, team_id: number, stage: string): LegacyRecord => ({
    id: 1, event, game_id: 1, match_id: 1, name: '', team_id, stage, sub_type: 'team', player_id: 0,
    player_number: 0, team_name: '', role: '', create_time: '0',
  })

  it('adds points, the four legacy foul keys and timeouts by team and period', () => {
    const records = [
      record('three_shot_sink', 1, 'Q-1'),
      record('free_throw_sink', 1, 'Q-2'),
      record('technical_foul', 1, 'Q-2'),
      record('foul', 2, 'Q-2'),
      record('timeout', 2, 'Q-1'),
      record('start', 2, 'R-0'),
      record('foul', 3, 'Q-1'),
    ]
    const result = analysis({ homeId: 1, guestId: 2, periods: ['Q-1', 'Q-2'], stat: null, records, legacy: true, eventTypes: [] })
    expect(result.home.total).toEqual({ score: 4, fouls: 1, timeouts: 0 })
    expect(result.home.periods['Q-2']).toEqual({ score: 1, fouls: 1, timeouts: 0 })
    expect(result.guest.total).toEqual({ score: 0, fouls: 1, timeouts: 1 })
  })

  it.each([
    ['legacy records', null, [record('foul', 1, '__proto__'), record('three_shot_sink', 1, 'constructor')]],
    ['the statistics reply', JSON.parse('{"teams":[{"participantId":1,"totals":{"foul":1},"stageTotals":{"__proto__":{"foul":1},"constructor":{"foul":0}}}]}'), []],
  ])('a period the cloud calls "__proto__" is a period like any other in %s', (_name, stat, records) => {
    const result = analysis({ homeId: 1, guestId: 2, periods: ['Q-1'], stat, records, legacy: true, eventTypes: [] })
    expect(foulBadge(result.home, '__proto__')).toBe(1)
    expect(({} as Record<string, unknown>).fouls).toBeUndefined()
    expect(({} as Record<string, unknown>).score).toBeUndefined()
    expect(Object.getPrototypeOf(result.home.periods)).toBeNull()
  })

  it('a reply without teams falls back to the records', () => {
    const result = analysis({ homeId: 1, guestId: 2, periods: [], stat: { teams: [] }, records: [record('two', 1, 'Q-1')], legacy: false, eventTypes: types })
    expect(result.home.total.score).toBe(2)
  })
})

describe('statistics offered', () => {
  it('quick buttons: stat kinds with points, not extra, highest first', () => {
    expect(quickScoreButtons(false, types).map((b) => b.title)).toEqual(['+3', '+2', '+1'])
    expect(quickScoreButtons(false, types).map((b) => b.key)).toEqual(['three', 'two', 'one'])
    expect(quickScoreButtons(true, []).map((b) => b.key)).toEqual(['three_shot_sink', 'perimeter_shot_sink', 'free_throw_sink'])
  })

  it.each([
    ['an athlete gets every statistic', player(1), 6],
    ['a coach gets the technical foul only', player(1, { memberType: 'coach' }), 1],
  ])('%s', (_name, who, count) => {
    expect(proStatEvents(false, types, who)).toHaveLength(count)
    expect(proStatEvents(true, types, who)).toHaveLength(0)
  })
})

describe('foul colours', () => {
  it.each([
    [0, '#A8ADAD'],
    [3, '#A8ADAD'],
    [4, '#F7C223'],
    [5, '#E64340'],
    [6, '#E64340'],
  ])('%i fouls show in %s', (fouls, color) => expect(foulColor(fouls)).toBe(color))
})

describe('player order', () => {
  it.each([
    ['athletes before other members', player(1, { memberType: 'coach', number: '1' }), player(2, { number: '99' })],
    ['a shirt number before none', player(1), player(2, { number: '50' })],
    ['on court first', player(1, { number: '3' }), player(2, { number: '30', onCourt: true })],
    ['present first', player(1, { number: '3', isPresent: false }), player(2, { number: '30' })],
    ['numbers compare as numbers', player(1, { number: '10' }), player(2, { number: '9' })],
    ['other numbers compare as text', player(1, { number: 'B' }), player(2, { number: '0A' })],
    ['members by name in Chinese collation', player(1, { memberType: 'coach', name: '张' }), player(2, { memberType: 'staff', name: '李' })],
  ])('%s', (_name, later, earlier) => {
    expect(comparePlayers(earlier, later)).toBeLessThan(0)
    expect(sortedPlayers([later, earlier]).map((p) => p.entityId)).toEqual([earlier.entityId, later.entityId])
  })
})

describe('roster checks', () => {
  const team = [player(1, { number: '23', isStarter: true }), player(2, { number: ' 7 ' }), player(3)]
  it.each([
    ['a number worn by another player', '7', 9, true],
    ['the player keeps their own number', '23', 1, false],
    ['a blank number never clashes', '  ', 9, false],
    ['a player without a number has none', '', 9, false],
  ])('%s', (_name, number, id, taken) => expect(numberTaken(team, number, id)).toBe(taken))

  it('counts the other starters', () => {
    expect([otherStarters(team, 1), otherStarters(team, 2)]).toEqual([0, 1])
  })
})
