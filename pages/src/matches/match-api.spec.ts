import { beforeEach, describe, expect, it } from 'vitest'
import { accountGeneration, accountLeft } from '@/cloud/account-boundary'
import { bindCloudClient } from './cloud-client'
import { createFakeCloud, type SentRequest } from './fake-cloud'
import {
  addAthlete,
  deleteMatchRecord,
  getMatchView,
  postMatchRecord,
  listMatchRecords,
  listSubscribableRooms,
  listTeamMembers,
  saveMatchColor,
  saveMatchStage,
  setMatchPlayerStatus,
  substituteMatchPlayer,
  syncMatchToRoom,
  updateAthlete,
} from './match-api'
import { assignSides, editTeam, endMatch } from './games-api'

let fake = createFakeCloud()
beforeEach(() => {
  fake = createFakeCloud()
  bindCloudClient(fake)
})

describe('calls refused before any request', () => {
  it.each([
    ['record id 0', () => deleteMatchRecord({ rid: 0 }), '缺少事件流水ID'],
    ['record id text', () => deleteMatchRecord({ id: 'x' }), '缺少事件流水ID'],
    ['record id with a path in it', () => deleteMatchRecord({ rid: '3/../9' }), '缺少事件流水ID'],
    ['sync without a match id', () => syncMatchToRoom({ roomId: 3 }), '缺少赛程ID'],
    ['sync with a text id', () => syncMatchToRoom({ match_id: 'abc' }), '缺少赛程ID'],
    ['colour without a match id', () => saveMatchColor({ teamColor: {} }), '缺少赛程ID'],
    ['colour without colours', () => saveMatchColor({ id: 4 }), '缺少球队颜色数据'],
    ['colour with unreadable JSON', () => saveMatchColor({ id: 4, team_color: '{' }), '缺少球队颜色数据'],
    ['stage without a match id', () => saveMatchStage({ stage: 'Q-1' }), '缺少赛程ID'],
    ['stage empty', () => saveMatchStage({ id: 4, stage: '  ' }), '缺少节次数据'],
    ['match view of a non-id', () => getMatchView('7?x=1'), '缺少赛程ID'],
    ['team edit without an id', () => editTeam({ name: 'a', short_name: '', avatar: '' }), '缺少球队ID'],
    ['ending a match without an id', () => endMatch(undefined), '缺少赛程ID'],
  ])('%s', async (_name, call, text) => {
    await expect(call()).rejects.toThrow(text)
    expect(fake.sent).toEqual([])
  })
})

describe('requests sent', () => {
  it.each<[string, () => Promise<unknown>, Partial<SentRequest>]>([
    ['delete a record', () => deleteMatchRecord({ rid: '12' }), { method: 'DELETE', path: '/user/match/record/12' }],
    ['sync with id 0 still goes out (only non-numbers are refused)', () => syncMatchToRoom({ id: 0 }), { method: 'PUT', path: '/user/match/0/sync', body: { roomId: 0 } }],
    ['sync with a room', () => syncMatchToRoom({ match_id: '9', room_id: 4 }), { method: 'PUT', path: '/user/match/9/sync', body: { roomId: 4 } }],
    ['colour as an object', () => saveMatchColor({ id: 9, team_color: '{"101":{"color":"#f00","text_color":"#fff"}}' }), { path: '/user/match/9/color', body: { teamColor: { 101: { color: '#f00', text_color: '#fff' } } } }],
    ['stage from now_stage', () => saveMatchStage({ match_id: 9, now_stage: 'OT-1' }), { method: 'PUT', path: '/user/match/9/stage', body: { stage: 'OT-1' } }],
    ['player flags only when given', () => setMatchPlayerStatus({ match_id: '9', member_id: 3, onCourt: true }), { path: '/user/match/player/status', body: { matchId: 9, memberId: 3, onCourt: true }, options: { showErrorMessage: false } }],
    ['substitution in snake case', () => substituteMatchPlayer({ match_id: 9, out_member_id: 3, in_member_id: 4 }), { body: { matchId: 9, outMemberId: 3, inMemberId: 4 } }],
    ['athlete without number and position', () => addAthlete({ participantId: '101', name: '张三', number: '', position: null }), { path: '/user/participant/member', body: { participantId: 101, memberType: 'athlete', name: '张三', status: 1 } }],
    ['athlete update fills defaults', () => updateAthlete({ id: 5, name: '李四' }), { method: 'PUT', body: { id: 5, memberType: 'athlete', name: '李四', userId: 0, idCard: '', number: '', position: '', status: 1 } }],
  ])('%s', async (_name, call, expected) => {
    await call()
    expect(fake.sent).toHaveLength(1)
    expect(fake.sent[0]).toMatchObject(expected)
  })
})

describe('changes of a match are the work of the account that sends them', () => {
  // A press the sign-out sent on at the last moment gets its reply after the account left: the reply must
  // still reach the press, and the call must never go again with the next account's token.
  it.each<[string, () => Promise<unknown>, boolean]>([
    ['a record', () => postMatchRecord({ matchId: 9, statType: 'score2' }), true],
    ['an undo', () => deleteMatchRecord({ rid: 12 }), true],
    ['a colour', () => saveMatchColor({ id: 9, teamColor: { 101: { color: '#f00', text_color: '#fff' } } }), true],
    ['a period', () => saveMatchStage({ id: 9, stage: 'Q-2' }), true],
    ['a player flag', () => setMatchPlayerStatus({ match_id: 9, member_id: 3, onCourt: true }), false],
    ['a substitution', () => substituteMatchPlayer({ match_id: 9, out_member_id: 3, in_member_id: 4 }), false],
  ])('%s carries the account it was sent for, and stays told or quiet as before', async (_name, call, told) => {
    const first = accountGeneration()
    await call()
    accountLeft()
    await call()
    expect(fake.sent.map((request) => request.options?.endsWorkOf)).toEqual([first, first + 1])
    expect(fake.sent.map((request) => request.options?.showErrorMessage !== false)).toEqual([told, told])
  })
})

describe('list replies', () => {
  it('match records accept a bare list or a list object, objects only', async () => {
    fake = createFakeCloud(() => [{ id: 1 }, 'junk', null, { id: 2 }])
    bindCloudClient(fake)
    expect(await listMatchRecords(7)).toEqual([{ id: 1 }, { id: 2 }])
    expect(fake.sent[0]).toMatchObject({ path: '/user/match/record/list', options: { params: { matchId: 7 }, showErrorMessage: false } })
    bindCloudClient(createFakeCloud(() => ({ list: [{ id: 3 }] })))
    expect(await listMatchRecords(7)).toEqual([{ id: 3 }])
    bindCloudClient(createFakeCloud(() => ({ total: 0 })))
    expect(await listMatchRecords(7)).toEqual([])
  })

  it('team members keep positive numeric ids', async () => {
    fake = createFakeCloud(() => ({ list: [{ id: '4', name: 'a' }, { id: 0 }, { id: -2 }, 'x', { id: 'nope' }] }))
    bindCloudClient(fake)
    expect(await listTeamMembers(101)).toEqual([{ id: 4, name: 'a' }])
    expect(fake.sent[0].path).toBe('/user/participant/member/list?participantId=101&memberType=athlete&page=1&size=200')
  })

  it('subscribable rooms read either spelling and keep only rooms above 0', async () => {
    bindCloudClient(
      createFakeCloud(() => ({
        list: [
          { plaza_id: 3, room_id: 8, subscribe_room: 'match-8', event_name: '杯赛', match_id: '5' },
          { plazaId: 4, roomId: 0 },
          { plazaId: 5, roomId: 9, publisherName: 7 },
        ],
      })),
    )
    const rooms = await listSubscribableRooms()
    expect(rooms).toHaveLength(2)
    expect(rooms[0]).toMatchObject({ plazaId: 3, roomId: 8, subscribeRoom: 'match-8', eventName: '杯赛', matchId: 0 })
    expect(rooms[1]).toMatchObject({ plazaId: 5, roomId: 9, publisherName: '' })
  })

  it('getMatchView converts the reply', async () => {
    bindCloudClient(createFakeCloud(() => ({ id: 7, eventId: 1, participants: [{ side: 'home', participantId: 101 }] })))
    const view = await getMatchView('7')
    expect(view.match.home_team_id).toBe(101)
  })
})

describe('assigning sides', () => {
  it.each([
    {
      name: 'unchanged home sends nothing for home; an empty guest side is added',
      participants: [{ id: 11, side: 'home', participantId: 101 }],
      sides: { home: 101, guest: 102 },
      writes: [{ method: 'POST', path: '/user/match/participant', body: { matchId: 7, participantType: 'team', participantId: 102, side: 'guest' } }],
    },
    {
      name: 'a changed side updates its link',
      participants: [{ id: 11, side: 'home', participantId: 101 }, { id: 12, side: 'guest', participantId: 102 }],
      sides: { home: 103, guest: 102 },
      writes: [{ method: 'PUT', path: '/user/match/participant', body: { id: 11, participantType: 'team', participantId: 103, side: 'home' } }],
    },
    {
      name: 'sides without a team are skipped',
      participants: [],
      sides: { home: 0, guest: undefined },
      writes: [],
    },
  ])('$name', async ({ participants, sides, writes }) => {
    fake = createFakeCloud((request) => (request.method === 'GET' ? { id: 7, participants } : {}))
    bindCloudClient(fake)
    await assignSides(7, sides)
    expect(fake.sent.filter((r) => r.method !== 'GET')).toMatchObject(writes)
  })
})
