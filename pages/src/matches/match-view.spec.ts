import { describe, expect, it } from 'vitest'
import { toMatchView } from './match-view'
import { parseTeamColor, GUEST_DEFAULT_COLOR, HOME_DEFAULT_COLOR } from './team-color'
import type { CloudMatch, CloudParticipant } from './types'

const home = (extra: Partial<CloudParticipant> = {}): CloudParticipant => ({ id: 1, side: 'home', participantId: 101, participantName: '猛龙', score: 12, ...extra })
const guest = (extra: Partial<CloudParticipant> = {}): CloudParticipant => ({ id: 2, side: 'guest', participantId: 102, participantName: '飞鹰', score: 9, ...extra })
const match = (participants: CloudParticipant[], extra: Partial<CloudMatch> = {}): CloudMatch => ({ id: 7, eventId: 3, currentPeriod: 'Q-2', stage: '小组赛', status: 1, participants, ...extra })

describe('toMatchView sides', () => {
  it.each([
    {
      name: 'both sides present',
      input: match([home(), guest()]),
      homeId: 101,
      guestId: 102,
      teams: { 101: { id: 101, name: '猛龙', score: 12 }, 102: { id: 102, name: '飞鹰', score: 9 } },
      colors: { 101: HOME_DEFAULT_COLOR, 102: GUEST_DEFAULT_COLOR },
    },
    {
      name: 'no guest: no guest id, guest default under 1',
      input: match([home()]),
      homeId: 101,
      guestId: undefined,
      teams: { 101: { id: 101, name: '猛龙', score: 12 } },
      colors: { 101: HOME_DEFAULT_COLOR, 1: GUEST_DEFAULT_COLOR },
    },
    {
      name: 'no participants at all',
      input: match([]),
      homeId: undefined,
      guestId: undefined,
      teams: {},
      colors: { 0: HOME_DEFAULT_COLOR, 1: GUEST_DEFAULT_COLOR },
    },
    {
      name: 'sides without team ids take the stand-in keys 0 and 1 and the default names',
      input: match([home({ participantId: undefined, participantName: undefined, score: undefined }), guest({ participantId: undefined, participantName: '' })]),
      homeId: 0,
      guestId: 1,
      teams: { 0: { id: 0, name: '主队', score: 0 }, 1: { id: 1, name: '客队', score: 9 } },
      colors: { 0: HOME_DEFAULT_COLOR, 1: GUEST_DEFAULT_COLOR },
    },
    {
      name: 'a real guest team 0 keeps its key when the home side has no participant',
      input: match([guest({ participantId: 0, nameSnapshot: '零队' })]),
      homeId: undefined,
      guestId: 0,
      teams: { 0: { id: 0, name: '零队', score: 9 } },
      colors: { 0: GUEST_DEFAULT_COLOR },
    },
    {
      name: 'a real home team 1 is not overwritten by the guest stand-in key',
      input: match([home({ participantId: 1 }), guest({ participantId: undefined })]),
      homeId: 1,
      guestId: 1,
      teams: { 1: { id: 1, name: '猛龙', score: 12 } },
      colors: { 1: HOME_DEFAULT_COLOR },
    },
    {
      name: 'the name snapshot wins over the participant name',
      input: match([home({ nameSnapshot: '快照名' }), guest()]),
      homeId: 101,
      guestId: 102,
      teams: { 101: { id: 101, name: '快照名', score: 12 }, 102: { id: 102, name: '飞鹰', score: 9 } },
      colors: { 101: HOME_DEFAULT_COLOR, 102: GUEST_DEFAULT_COLOR },
    },
  ])('$name', ({ input, homeId, guestId, teams, colors }) => {
    const view = toMatchView(input).match
    expect(view.home_team_id).toBe(homeId)
    expect(view.guest_team_id).toBe(guestId)
    expect('home_team_id' in view).toBe(homeId !== undefined)
    expect('guest_team_id' in view).toBe(guestId !== undefined)
    expect(view.teams).toEqual(teams)
    expect(view.team_color).toEqual(colors)
  })

  it('takes the period code as stage, not the cloud phase, and fills the working fields', () => {
    const view = toMatchView(match([home(), guest()], { sport: { sport_key: 'basketball' } }))
    expect(view).toMatchObject({ id: 7, game_id: 3, records: [], stages: {}, syncing: false, stat: null })
    expect(view.match).toMatchObject({ id: 7, game_id: 3, now_stage: 'Q-2', stage: 'Q-2', status: 1, overtime_num: 0, sport: { sport_key: 'basketball' } })
    const bare = toMatchView({ id: 8, participants: null, currentPeriod: null })
    expect(bare.match).toMatchObject({ now_stage: '', stage: '', status: 0, game_id: 0, sport: null })
  })

  it.each([
    ['stored colours by team id', '{"101":{"color":"#ff0000","text_color":"#00ff00"}}', { 101: { color: '#ff0000', text_color: '#00ff00' }, 102: GUEST_DEFAULT_COLOR }],
    ['text that is not JSON gives both defaults', '{oops', { 101: HOME_DEFAULT_COLOR, 102: GUEST_DEFAULT_COLOR }],
    ['a JSON array gives both defaults', '[1,2]', { 101: HOME_DEFAULT_COLOR, 102: GUEST_DEFAULT_COLOR }],
    ['null text', null, { 101: HOME_DEFAULT_COLOR, 102: GUEST_DEFAULT_COLOR }],
  ])('colours: %s', (_name, teamColor, expected) => {
    expect(toMatchView(match([home(), guest()], { teamColor: teamColor as string | null })).match.team_color).toEqual(expected)
  })
})

describe('parseTeamColor', () => {
  it.each([
    ['empty text', '', {}],
    ['not JSON', 'nope', {}],
    ['JSON that is not an object', '"#fff"', {}],
    ['a numeric colour falls back', '{"1":{"color":5}}', { 1: { color: '#ffffff', text_color: '#000000' } }],
    ['null entry counts as empty object', '{"2":null}', { 2: { color: '#ffffff', text_color: '#000000' } }],
    ['non-numeric keys and non-object values are skipped', '{"abc":{"color":"#111"},"3":"red","4":[1]}', {}],
    ['both colours kept', '{"9":{"color":"rgb(1,2,3)","text_color":"#abc"}}', { 9: { color: 'rgb(1,2,3)', text_color: '#abc' } }],
    ['a colour that would inject style falls back', '{"9":{"color":"red;background:url(x)","text_color":"#abc"}}', { 9: { color: '#ffffff', text_color: '#abc' } }],
  ])('%s', (_name, text, expected) => {
    expect(parseTeamColor(text)).toEqual(expected)
  })
})
