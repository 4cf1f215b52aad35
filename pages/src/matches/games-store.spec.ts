import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { setStorageAccount } from '@/cloud/account-storage'

const toasts = vi.hoisted(() => ({ shown: [] as string[] }))
vi.mock('./notify', () => ({
  toastError: (text: string) => toasts.shown.push(`error:${text}`),
  toastSuccess: (text: string) => toasts.shown.push(`success:${text}`),
  toastWarning: (text: string) => toasts.shown.push(`warning:${text}`),
}))
// The dialogs' own word on a save whose outcome is not known goes through the shell's toast.
vi.mock('@/shell/toast', () => ({ toast: { warning: (text: string) => toasts.shown.push(`warning:${text}`) } }))
const relays = vi.hoisted(() => [] as { channel: string; data: unknown }[])
vi.mock('@/bridge', () => ({
  invoke: async (_command: string, args: { channel: string; data: unknown }) => void relays.push(args),
  listen: async () => () => undefined,
}))

import { CloudError } from '@/cloud/api'
import { bindCloudClient } from './cloud-client'
import { createFakeCloud, type FakeAnswer, type SentRequest } from './fake-cloud'
import { useGamesStore } from './games-store'
import { toEventView } from './rows'
import { useTeamSetStore } from './team-store'
import { useCurrentMatchStore } from './current-match-store'

function setup(answer: FakeAnswer) {
  const fake = createFakeCloud(answer)
  bindCloudClient(fake)
  setActivePinia(createPinia())
  return { fake, games: useGamesStore() }
}

const event = (id: number, name = `赛事${id}`) => ({ id, name })
const cloudMatch = (id: number, eventId: number) => ({ id, eventId, startTime: '2025-06-01 19:30:00', participants: [] })
const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

beforeEach(() => {
  toasts.shown.length = 0
  relays.length = 0
  localStorage.clear()
  setStorageAccount(7)
})

describe('event list', () => {
  it.each([
    ['an empty reply clears the list and the selection', () => ({ list: [] }), [], 0],
    ['a failure keeps the shown list', () => new Error('down'), [1, 2], 2],
    ['a new list keeps the selection when it is still there', () => ({ list: [event(2), event(3)] }), [2, 3], 2],
    ['a new list without the selection selects the first', () => ({ list: [event(5), event(6)] }), [5, 6], 5],
  ])('%s', async (_name, listReply, ids, current) => {
    const { games } = setup((request) => (request.path === '/user/event/list' ? listReply() : { list: [] }))
    games.dataFill([1, 2].map((id) => toEventView(event(id))))
    games.currentGameId = 2
    await games.loadEventList()
    expect(games.games.map((g) => g.id)).toEqual(ids)
    expect(games.currentGameId).toBe(current)
  })

  it('a refresh lasts its minimum and ignores presses meanwhile', async () => {
    vi.useFakeTimers()
    try {
      const { fake, games } = setup(() => ({ list: [] }))
      const first = games.refreshEventList()
      void games.refreshEventList()
      await vi.advanceTimersByTimeAsync(0)
      expect(games.refreshing).toBe(true)
      expect(fake.sent.filter((r) => r.path === '/user/event/list')).toHaveLength(1)
      await vi.advanceTimersByTimeAsync(499)
      expect(games.refreshing).toBe(true)
      await vi.advanceTimersByTimeAsync(1)
      await first
      expect(games.refreshing).toBe(false)
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('event details', () => {
  it('replies for an event no longer selected are dropped', async () => {
    const pending = new Map<string, (value: unknown) => void>()
    const { games } = setup((request) => {
      if (request.path === '/user/event/list') return { list: [event(1), event(2)] }
      return new Promise((resolve) => pending.set(request.path, resolve))
    })
    await games.loadEventList()
    games.switchCurrentGame(2)
    for (const [path, resolve] of pending) {
      resolve(path.startsWith('/user/match/list?eventId=1') ? { list: [cloudMatch(11, 1)] } : { list: [] })
    }
    await settle()
    expect(games.games.find((g) => g.id === 2)!.matchs).toEqual([])
    expect(games.games.find((g) => g.id === 1)!.matchs).toEqual([])
    expect(games.loadingGamesMatchData).toBe(false)
  })

  it.each([
    ['an empty team reply empties the teams', { list: [] }, []],
    ['a failed team reply keeps them', new Error('down'), [101]],
  ])('%s', async (_name, teamReply, teamIds) => {
    let teamsLoaded = 0
    const { games } = setup((request) => {
      if (request.path === '/user/event/list') return { list: [event(1)] }
      if (request.path.startsWith('/user/participant/list')) return teamsLoaded++ === 0 ? { list: [{ id: 101, name: '猛龙' }] } : teamReply
      return { list: [] }
    })
    await games.loadEventList()
    await settle()
    expect(games.currentGames!.teams.map((t) => t.id)).toEqual([101])
    await games.queryGamesDetailsById(1)
    expect(games.currentGames!.teams.map((t) => t.id)).toEqual(teamIds)
  })

  // Until the cloud has answered for the selected event its counts are not known: no "(0)", no "none yet".
  it('the matches and teams of an event are known only once the cloud answered for them', async () => {
    const pending = new Map<string, (value: unknown) => void>()
    const failing = new Set<string>()
    const { games } = setup((request) => {
      if (request.path === '/user/event/list') return { list: [event(1), event(2)] }
      if (failing.has(request.path.split('?')[0])) return new Error('down')
      return new Promise((resolve) => pending.set(request.path.split('?')[0], resolve))
    })
    const known = () => [games.currentMatchesKnown, games.currentTeamsKnown]
    expect(known()).toEqual([false, false])
    await games.loadEventList()
    expect(known()).toEqual([false, false])
    pending.get('/user/match/list')!({ list: [] })
    await settle()
    expect(known()).toEqual([false, false])
    pending.get('/user/participant/list')!({ list: [] })
    await settle()
    expect(known()).toEqual([true, true])
    // Another event whose team read fails has known matches only; the first event stays known.
    failing.add('/user/participant/list')
    pending.clear()
    games.switchCurrentGame(2)
    await settle()
    pending.get('/user/match/list')!({ list: [] })
    await settle()
    expect(known()).toEqual([true, false])
    games.switchCurrentGame(1)
    expect(known()).toEqual([true, true])
  })

  it('an event list that could not be read keeps what it listed and is told as not read, not as no events', async () => {
    const replies: unknown[] = [new Error('HTTP 502'), { list: [event(1)] }, new Error('timeout')]
    const { games } = setup((request) => (request.path === '/user/event/list' ? replies.shift() : { list: [] }))
    await games.loadEventList()
    expect([games.listRead.known, games.listRead.failed, games.games.length]).toEqual([false, true, 0])
    await games.loadEventList()
    expect([games.listRead.known, games.listRead.failed, games.games.map((g) => g.id)]).toEqual([true, false, [1]])
    await games.loadEventList()
    expect([games.listRead.known, games.listRead.failed, games.games.map((g) => g.id)]).toEqual([true, true, [1]])
  })

  it('with no event at all, the empty counts are known', async () => {
    const { games } = setup(() => ({ list: [] }))
    await games.loadEventList()
    expect([games.currentMatchesKnown, games.currentTeamsKnown]).toEqual([true, true])
  })

  it('deleting the last event loads nothing', async () => {
    const { fake, games } = setup((request) => (request.path === '/user/event/list' ? { list: [event(4)] } : { list: [] }))
    await games.loadEventList()
    await settle()
    fake.sent.length = 0
    await games.submitDeleteGames(games.games[0])
    expect(fake.sent.map((r) => `${r.method} ${r.path}`)).toEqual(['DELETE /user/event/4'])
    expect(games.currentGameId).toBe(0)
    expect(games.games).toEqual([])
  })
})

describe('match dialog save', () => {
  const form = { start_date: '2025-06-01', start_hour: '19:30', stage: '决赛', place: '体育馆', home_team_id: 101, guest_team_id: 102 }

  it('a create whose side assignment fails turns the dialog into an edit of the new match', async () => {
    let sideCalls = 0
    const { fake, games } = setup((request) => {
      if (request.method === 'POST' && request.path === '/user/match') return { id: 77 }
      if (request.path === '/user/match/77') return { id: 77, participants: [] }
      if (request.path === '/user/match/participant') return sideCalls++ === 0 ? new Error('side refused') : {}
      return { list: [] }
    })
    games.currentGameId = 3
    games.openSetMatch()
    expect(await games.saveMatch(form)).toBe(false)
    expect(games.showSetMatch).toBe(true)
    expect(games.setMatchType).toBe('edit')
    expect(games.setMatchId).toBe(77)
    fake.sent.length = 0
    expect(await games.saveMatch(form)).toBe(true)
    const writes = fake.sent.filter((r: SentRequest) => r.method !== 'GET')
    expect(writes[0]).toMatchObject({ method: 'PUT', path: '/user/match', body: { id: 77, startTime: '2025-06-01 19:30:00' } })
    expect(writes.some((r) => r.method === 'POST' && r.path === '/user/match')).toBe(false)
    expect(toasts.shown).toContain('success:编辑赛程成功')
  })

  it('without an event it warns and sends nothing', async () => {
    const { fake, games } = setup(() => ({}))
    games.openSetMatch()
    expect(await games.saveMatch(form)).toBe(false)
    expect(fake.sent).toEqual([])
    expect(toasts.shown).toEqual(['warning:请先在左侧选择赛事'])
  })
})

describe('sync to the broadcast', () => {
  it('a second sync while one runs is refused and sends nothing', async () => {
    let finish: (value: unknown) => void = () => undefined
    const { fake } = setup(() => new Promise((resolve) => (finish = resolve)))
    const current = useCurrentMatchStore()
    const first = current.subSyncMatch(9)
    await current.subSyncMatch(10)
    expect(toasts.shown).toEqual(['error:正在同步比赛中，请勿重复提交'])
    expect(fake.sent.map((r) => r.path)).toEqual(['/user/match/9/sync'])
    finish({})
    await first
    expect(current.id).toBe(9)
    expect(localStorage.getItem('live.currentMatchId.7')).toBe('9')
    expect(relays).toEqual([{ channel: 'match:current-changed', data: { matchId: 9 } }])
  })

  it('a failed sync keeps the current match but still closes the dialog', async () => {
    setup(() => new Error('down'))
    const current = useCurrentMatchStore()
    const games = useGamesStore()
    current.id = 4
    games.showSetMatch = true
    await current.subSyncMatch(9)
    expect(current.id).toBe(4)
    expect(games.showSetMatch).toBe(false)
    expect(current.syncing).toBe(false)
    expect(relays).toEqual([])
  })
})

describe('ending a match', () => {
  it.each([
    ['an end the cloud takes tells every window the match ended', () => null, [{ channel: 'match:data-changed', data: { matchId: 11, kind: 'status', source: 'games', status: 2 } }]],
    ['an end the cloud refuses tells nothing', () => new Error('refused'), []],
  ])('%s', async (_name, reply, told) => {
    const { games } = setup((request) => (request.path === '/user/match/status' ? reply() : { list: [] }))
    expect(await games.finishMatch(11)).toBe(told.length > 0)
    expect(relays).toEqual(told)
  })
})

describe("a match status another window announced", () => {
  it.each([
    ['a start from the statistics window shows in the list and in the open dialog', { matchId: 11, kind: 'status', source: 'scorekeeper', status: 1 }, [1, 0], 1],
    ['another kind of change leaves them alone', { matchId: 11, kind: 'stage', source: 'scorekeeper', stage: 'Q-1', status: 1 }, [0, 0], 0],
    ['an unknown status leaves them alone', { matchId: 11, kind: 'status', source: 'scorekeeper', status: 7 }, [0, 0], 0],
    ["another match's status changes only that match", { matchId: 12, kind: 'status', source: 'scorekeeper', status: 2 }, [0, 2], 0],
  ] as const)('%s', async (_name, change, listed, shown) => {
    const { games } = setup((request) => {
      if (request.path === '/user/event/list') return { list: [event(1)] }
      if (request.path.startsWith('/user/match/list')) return { list: [{ ...cloudMatch(11, 1), status: 0 }, { ...cloudMatch(12, 1), status: 0 }] }
      return { list: [] }
    })
    await games.loadEventList()
    await settle()
    games.openSetMatch(games.currentGames!.matchs[0])
    games.followMatchStatus({ ...change })
    expect(games.currentGames!.matchs.map((m) => m.status)).toEqual(listed)
    expect(games.setMatchData.status).toBe(shown)
  })
})

describe('teams', () => {
  it('adding without an event warns and sends nothing', async () => {
    const { fake } = setup(() => ({}))
    const teams = useTeamSetStore()
    expect(await teams.saveAddTeam({ name: '猛龙', short_name: '', avatar: '' })).toBe(false)
    expect(toasts.shown).toEqual(['warning:未选择赛事'])
    expect(fake.sent).toEqual([])
  })

  it('adding sends the event id and a null logo', async () => {
    const { fake, games } = setup(() => ({ list: [] }))
    games.currentGameId = 3
    const teams = useTeamSetStore()
    expect(await teams.saveAddTeam({ name: '猛龙', short_name: '龙', avatar: '' })).toBe(true)
    expect(fake.sent[0]).toMatchObject({ method: 'POST', path: '/user/participant', body: { type: 'team', name: '猛龙', avatar: null, shortName: '龙', eventId: 3 } })
  })
})

describe('dialogs open on the store\'s own records', () => {
  it('editing an event or a match copies the reactive record', async () => {
    const { games } = setup((request) => {
      if (request.path === '/user/event/list') return { list: [event(1)] }
      if (request.path.startsWith('/user/match/list')) return { list: [cloudMatch(11, 1)] }
      return { list: [{ id: 101, name: '猛龙' }] }
    })
    await games.loadEventList()
    await settle()
    games.startSetGames(1)
    expect(games.setGamesData).toMatchObject({ id: 1, teams: [{ id: 101 }] })
    games.openSetMatch(games.currentGames!.matchs[0])
    expect(games.setMatchData).toMatchObject({ id: 11, game_id: 1 })
    games.setMatchData.place = 'changed'
    expect(games.currentGames!.matchs[0].place).toBe('')
  })
})

// A producer starts a request in one dialog, cancels it and opens another before the slow reply lands.
describe('a late reply reaches only the dialog it came from', () => {
  const matchForm = { start_date: '2025-06-01', start_hour: '19:30', stage: '', place: '', home_team_id: 101, guest_team_id: 102 }
  const eventForm = { name: '夏季赛', short_name: '', avatar: '/uploads/c.png', sport_id: 1, start_date: '', over_date: '', intro: '', organizers: '', organizer: '' }

  // The cloud answers at once, except the held request, which waits for `release`.
  function heldCloud(held: (request: SentRequest) => boolean, reply: unknown) {
    let release: () => void = () => undefined
    const gate = new Promise<void>((resolve) => (release = resolve))
    const ctx = setup((request) => {
      if (held(request)) return gate.then(() => reply)
      if (request.path === '/user/event/list') return { list: [event(1), event(2)] }
      if (request.path.startsWith('/user/match/list')) return { list: [cloudMatch(11, 1), cloudMatch(12, 1)] }
      if (/^\/user\/match\/\d+$/.test(request.path)) return { id: 0, participants: [] }
      return { list: [] }
    })
    return { ...ctx, release }
  }

  it.each([
    ['a create', (r: SentRequest) => r.method === 'POST' && r.path === '/user/match', { id: 77 }, 'add',
      (games: ReturnType<typeof useGamesStore>) => games.saveMatch(matchForm), 'success:添加赛程成功'],
    ['an edit', (r: SentRequest) => r.method === 'PUT' && r.path === '/user/match', {}, 'edit',
      (games: ReturnType<typeof useGamesStore>) => games.saveMatch(matchForm), 'success:编辑赛程成功'],
    ['an end of the match', (r: SentRequest) => r.path === '/user/match/status', {}, 'edit',
      (games: ReturnType<typeof useGamesStore>) => games.finishMatch(games.setMatchId), null],
    ['a sync to the broadcast', (r: SentRequest) => r.path.endsWith('/sync'), {}, 'edit',
      (games: ReturnType<typeof useGamesStore>) => useCurrentMatchStore().subSyncMatch(games.setMatchId, games.matchDialogTurn), null],
  ])('%s from a cancelled match dialog leaves the next one open, idle and on its own match', async (_name, held, reply, first, act, toast) => {
    const { fake, games, release } = heldCloud(held, reply)
    await games.loadEventList()
    await settle()
    if (first === 'add') games.openSetMatch()
    else games.openSetMatch(games.currentGames!.matchs[0])
    const pending = act(games)
    await settle()
    expect(games.setMatchIsLoading || useCurrentMatchStore().syncing).toBe(true)
    games.closeSetMatch()
    games.openSetMatch(games.currentGames!.matchs[1])
    expect(games.setMatchIsLoading).toBe(false)
    release()
    await pending
    await settle()
    expect(games.showSetMatch).toBe(true)
    expect([games.setMatchId, games.setMatchType, games.setMatchData.id]).toEqual([12, 'edit', 12])
    expect(games.setMatchIsLoading).toBe(false)
    // The request itself still did all it was asked: a new match gets its sides.
    if (first === 'add') expect(fake.sent.filter((r) => r.path === '/user/match/participant').map((r) => (r.body as { matchId: number }).matchId)).toEqual([77, 77])
    if (toast) expect(toasts.shown).toContain(toast)
  })

  it.each([
    ['a create', (r: SentRequest) => r.method === 'POST' && r.path === '/user/event', { id: 3 },
      (games: ReturnType<typeof useGamesStore>) => { games.startSetGames(); return games.submitCreateGames(eventForm) }, 'success:赛事创建成功'],
    ['an edit', (r: SentRequest) => r.method === 'PUT' && r.path === '/user/event', {},
      (games: ReturnType<typeof useGamesStore>) => { games.startSetGames(1); return games.submitEditGames(eventForm) }, 'success:赛事编辑成功'],
  ])('%s from a cancelled event dialog leaves the next one open and idle, and the selection where it was', async (_name, held, reply, act, toast) => {
    const { games, release } = heldCloud(held, reply)
    await games.loadEventList()
    await settle()
    const pending = act(games)
    expect(games.setGamesIsLoading).toBe(true)
    games.closeSetGames()
    games.startSetGames(2)
    expect(games.setGamesIsLoading).toBe(false)
    release()
    await pending
    await settle()
    expect(games.showSetGames).toBe(true)
    expect([games.setGamesId, games.setGamesType, games.setGamesData.id]).toEqual([2, 'edit', 2])
    expect(games.setGamesIsLoading).toBe(false)
    expect(games.currentGameId).toBe(1)
    expect(toasts.shown).toContain(toast)
  })

  const team = (id: number, name: string) => ({ id, name, short_name: '', avatar: '', intro: '' })
  const teamForm = { name: '白鲨队', short_name: '', avatar: '/uploads/logo.png' }

  it.each([
    ['an add', 'POST', 'add', 'success:添加球队成功'],
    ['an edit', 'PUT', 'edit', 'success:编辑球队成功'],
  ] as const)('%s from a cancelled team dialog leaves the next one open, idle and on its own team', async (_name, method, first, toast) => {
    const { fake, games, release } = heldCloud((r) => r.method === method && r.path === '/user/participant', {})
    await games.loadEventList()
    await settle()
    const teams = useTeamSetStore()
    teams.openSetTeam(first, team(101, '猛龙'))
    const pending = first === 'add' ? teams.saveAddTeam(teamForm) : teams.saveEditTeam(teamForm)
    expect(teams.isLoading).toBe(true)
    teams.closeSetTeam()
    // The other kind of opening: an edit after a cancelled add, an add after a cancelled edit.
    if (first === 'add') teams.openSetTeam('edit', team(102, '红隼'))
    else teams.openSetTeam('add')
    expect(teams.isLoading).toBe(false)
    release()
    await pending
    await settle()
    expect(teams.showSetTeam).toBe(true)
    expect(teams.isLoading).toBe(false)
    expect([teams.setTeamType, teams.teamData.id]).toEqual(first === 'add' ? ['edit', 102] : ['add', undefined])
    expect(toasts.shown).toContain(toast)
    // The held request went for the team it was pressed on.
    const sent = fake.sent.find((r) => r.method === method && r.path === '/user/participant')!.body as { id?: number; eventId?: number }
    expect(first === 'add' ? sent.eventId : sent.id).toBe(first === 'add' ? 1 : 101)
  })

  it('a create whose dialog still waits closes it and selects the new event', async () => {
    const { games, release } = heldCloud((r) => r.method === 'POST' && r.path === '/user/event', { id: 2 })
    await games.loadEventList()
    await settle()
    games.startSetGames()
    const pending = games.submitCreateGames(eventForm)
    release()
    expect(await pending).toBe(true)
    expect(games.showSetGames).toBe(false)
    expect(games.currentGameId).toBe(2)
  })
})

// The cloud may have made what it was asked to create although no answer came back.
describe('a create whose outcome is not known', () => {
  const eventForm = { name: '夏季赛', short_name: '', avatar: '/uploads/c.png', sport_id: 1, start_date: '', over_date: '', intro: '', organizers: '', organizer: '' }
  const matchForm = { start_date: '2025-06-01', start_hour: '19:30', stage: '', place: '', home_team_id: 101, guest_team_id: 102 }
  type Games = ReturnType<typeof useGamesStore>

  it.each([
    ['an event', 'POST /user/event', '/user/event/list', (games: Games) => (games.startSetGames(), () => games.submitCreateGames(eventForm))],
    ['a team', 'POST /user/participant', '/user/participant/list', () => (useTeamSetStore().openSetTeam('add'), () => useTeamSetStore().saveAddTeam({ name: '白鲨队', short_name: '', avatar: '' }))],
    ['a match', 'POST /user/match', '/user/match/list', (games: Games) => (games.openSetMatch(), () => games.saveMatch(matchForm))],
  ])('%s: said so, the list read back, and read again before it is sent again', async (_name, create, list, open) => {
    let lost = true
    const { fake, games } = setup((request) => {
      if (`${request.method} ${request.path}` === create && lost) {
        lost = false
        return new CloudError('请求超时，请稍后重试', { kind: 'timeout' })
      }
      if (request.path === '/user/event/list') return { list: [event(1)] }
      return request.method === 'GET' ? { list: [] } : { id: 9 }
    })
    await games.loadEventList()
    await settle()
    const save = open(games)
    const reads = () => fake.sent.filter((r) => r.path.split('?')[0] === list).length
    const before = reads()
    expect(await save()).toBe(false)
    await settle()
    expect(toasts.shown).toContain('warning:未能确认是否已保存，已重新读取列表，请核对后再提交')
    expect(reads()).toBe(before + 1)
    fake.sent.length = 0
    await save()
    // The read came before the create went out again.
    const order = fake.sent.map((r) => (r.path.split('?')[0] === list ? 'read' : `${r.method} ${r.path}`))
    expect(order.indexOf('read')).toBeGreaterThanOrEqual(0)
    expect(order.indexOf('read')).toBeLessThan(order.indexOf(create))
  })

  it('a refusal the cloud answered is a failure: nothing is read back before the next send', async () => {
    const { fake, games } = setup((request) =>
      request.method === 'POST' ? new CloudError('名称重复', { code: 500, status: 200, kind: 'refused' }) : { list: [event(1)] },
    )
    await games.loadEventList()
    games.startSetGames()
    await games.submitCreateGames(eventForm)
    fake.sent.length = 0
    await games.submitCreateGames(eventForm)
    expect(fake.sent.map((r) => `${r.method} ${r.path}`)).toEqual(['POST /user/event'])
  })
})
