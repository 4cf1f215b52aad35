import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const toasts = vi.hoisted(() => [] as string[])
vi.mock('@/shell/toast', () => ({
  toast: {
    success: (text: string) => toasts.push(`success:${text}`),
    info: (text: string) => toasts.push(`info:${text}`),
    warning: (text: string) => toasts.push(`warning:${text}`),
    error: (text: string) => toasts.push(`error:${text}`),
  },
}))
const relays = vi.hoisted(() => [] as { channel: string; data: unknown }[])
vi.mock('@/bridge', () => ({
  invoke: async (_command: string, args: { channel: string; data: unknown }) => void relays.push(args),
  listen: async () => () => undefined,
}))

import { bindCloudClient } from '@/matches'
import { createFakeCloud, type SentRequest } from '@/matches/fake-cloud'
import { useCurrentMatchInfo } from './match-store'
import { SUBSCRIBE_KEY, useTechStatsSubscribe } from './subscribe-store'

const sport = { sport_key: 'basketball', has_stat_schema: true, periods: ['Q-1', 'Q-2', 'Q-3', 'Q-4'], event_types: [{ key: 'p3', kind: 'stat', points: 3 }, { key: 'foul', kind: 'stat' }] }
const cloudMatch = (id: number, period = 'Q-1') => ({
  id,
  eventId: 1,
  currentPeriod: period,
  participants: [
    { side: 'home', participantId: 7, nameSnapshot: '猛龙队' },
    { side: 'guest', participantId: 8, nameSnapshot: '飞鹰队' },
  ],
  sport,
})

type Route = (request: SentRequest) => unknown
function setup(routes: Record<string, Route>) {
  const fake = createFakeCloud((request) => {
    const key = `${request.method} ${request.path.split('?')[0]}`
    const route = routes[key] ?? Object.entries(routes).find(([k]) => key.startsWith(k.replace(/\*$/, '')) && k.endsWith('*'))?.[1]
    return route ? route(request) : {}
  })
  bindCloudClient(fake)
  setActivePinia(createPinia())
  return { fake, matches: useCurrentMatchInfo(), subscription: useTechStatsSubscribe() }
}

const dataChanges = () => relays.filter((r) => r.channel === 'match:data-changed').map((r) => r.data)
const writes = (fake: { sent: SentRequest[] }) => fake.sent.filter((r) => r.method !== 'GET').map((r) => `${r.method} ${r.path}`)

beforeEach(() => {
  toasts.length = 0
  relays.length = 0
  localStorage.clear()
})

describe('recording', () => {
  it('posts, refreshes the figures, then announces; a refusal announces nothing', async () => {
    let refuse = false
    const { fake, matches } = setup({
      'GET /user/match/5': () => cloudMatch(5),
      'POST /user/match/record': () => (refuse ? new Error('refused') : { id: 1 }),
    })
    await matches.changeCurrentMatch(5)
    expect(await matches.subAddMatchRecord('p3', 'home')).toBe(true)
    const post = fake.sent.findIndex((r) => r.method === 'POST')
    expect(fake.sent[post].body).toEqual({ matchId: 5, entityType: 'team', entityId: 7, statType: 'p3', value: 1, period: 'Q-1' })
    expect(fake.sent[post + 1].path).toBe('/user/match/stat?matchId=5')
    expect(dataChanges()).toEqual([{ matchId: 5, kind: 'record', source: 'scorekeeper' }])
    refuse = true
    expect(await matches.subAddMatchRecord('p3', 'guest')).toBe(false)
    expect(dataChanges()).toHaveLength(1)
  })

  it('warns with the second period named before the start, and sends nothing', async () => {
    const { fake, matches } = setup({ 'GET /user/match/5': () => cloudMatch(5, 'R-0') })
    await matches.changeCurrentMatch(5)
    await matches.subAddMatchRecord('p3', 'home')
    expect(toasts).toEqual(['warning:比赛尚未开始，请先点击「进入第一节」开始比赛'])
    expect(writes(fake)).toEqual([])
  })

  it('an older match load that answers last is dropped', async () => {
    const answers: Record<number, (value: unknown) => void> = {}
    const fake = createFakeCloud(() => ({}))
    fake.get = ((path: string) =>
      path.startsWith('/user/match/stat') ? Promise.resolve({}) : new Promise<unknown>((resolve) => (answers[Number(path.split('/').pop())] = resolve))) as typeof fake.get
    bindCloudClient(fake)
    setActivePinia(createPinia())
    const matches = useCurrentMatchInfo()
    const first = matches.changeCurrentMatch(1)
    const second = matches.changeCurrentMatch(2)
    answers[2](cloudMatch(2))
    await second
    answers[1](cloudMatch(1))
    await expect(first).rejects.toThrow()
    expect(matches.id).toBe(2)
  })
})

describe('undo', () => {
  it.each([
    ['a started match without records returns to warm-up', { list: [] }, 'Q-2', ['PUT /user/match/5/stage'], []],
    ['a failed read changes nothing', new Error('down'), 'Q-2', [], ['error:操作失败，请重试']],
    ['a malformed read changes nothing', { rows: 'x' }, 'Q-2', [], ['error:操作失败，请重试']],
    ['a match in warm-up warns', { list: [] }, 'R-0', [], ['warning:暂无可撤销的记录']],
    ['only undo bookkeeping left counts as no record', { list: [{ id: 3, undoOf: 2 }, { id: 2, undoId: 3 }] }, 'Q-2', ['PUT /user/match/5/stage'], []],
  ])('%s', async (_name, listReply, period, expectedWrites, expectedToasts) => {
    const { fake, matches } = setup({
      'GET /user/match/5': () => cloudMatch(5, period),
      'GET /user/match/record/list': () => listReply,
    })
    await matches.changeCurrentMatch(5)
    await matches.subDelNewestMatchRecord()
    expect(writes(fake)).toEqual(expectedWrites)
    expect(toasts).toEqual(expectedToasts)
  })

  it('deletes the newest by time, and two quick presses delete two different records', async () => {
    let list = [
      { id: 11, recordedAt: '2025-06-01 10:00:02', entityType: 'team', entityId: 7 },
      { id: 12, recordedAt: '2025-06-01 10:00:01', entityType: 'team', entityId: 8 },
      { id: 10, recordedAt: '2025-06-01 10:00:00', entityType: 'team', entityId: 7 },
    ]
    const { fake, matches } = setup({
      'GET /user/match/5': () => cloudMatch(5),
      'GET /user/match/record/list': () => ({ list }),
      'DELETE /user/match/record/*': (request) => {
        const id = Number(request.path.split('/').pop())
        list = list.filter((r) => r.id !== id)
        return null
      },
    })
    await matches.changeCurrentMatch(5)
    await Promise.all([matches.subDelNewestMatchRecord(), matches.subDelNewestMatchRecord()])
    expect(writes(fake)).toEqual(['DELETE /user/match/record/11', 'DELETE /user/match/record/12'])
    expect(dataChanges()).toEqual([
      { matchId: 5, kind: 'undo', source: 'scorekeeper' },
      { matchId: 5, kind: 'undo', source: 'scorekeeper' },
    ])
  })

  it('undoing the only record of a started match also returns it to warm-up, announcing R-0', async () => {
    let list = [{ id: 11, recordedAt: '2025-06-01 10:00:02', entityType: 'team', entityId: 7 }]
    const { fake, matches } = setup({
      'GET /user/match/5': () => cloudMatch(5, 'Q-1'),
      'GET /user/match/record/list': () => ({ list }),
      'DELETE /user/match/record/*': () => void (list = []),
    })
    await matches.changeCurrentMatch(5)
    await matches.subDelTeamNewestMatchRecord('home')
    expect(writes(fake)).toEqual(['DELETE /user/match/record/11', 'PUT /user/match/5/stage'])
    expect(dataChanges()).toEqual([{ matchId: 5, kind: 'stage', source: 'scorekeeper', stage: 'R-0' }])
  })
})

describe('subscribing', () => {
  const room = (fields: Record<string, unknown> = {}) => ({ plazaId: 31, roomId: 501, subscribeRoom: 'match-room-501', matchId: 901, publisherName: '省篮协直播', ...fields })
  const wssRooms = () => relays.filter((r) => r.channel === 'director:wss-room').map((r) => r.data)

  it('remembers the earlier match once, leaves the old room first, and brings the match back and announces it', async () => {
    const { matches, subscription } = setup({
      'GET /user/match/5': () => cloudMatch(5),
      'GET /user/match/901': () => cloudMatch(901),
      'GET /user/match/902': () => cloudMatch(902),
    })
    await matches.changeCurrentMatch(5)
    await subscription.subscribe(room() as never)
    await subscription.subscribe(room({ roomId: 502, subscribeRoom: 'r502', matchId: 902 }) as never)
    expect(wssRooms()).toEqual([
      { action: 'subscribe', rooms: ['match-room-501'] },
      { action: 'unsubscribe', rooms: ['match-room-501'] },
      { action: 'subscribe', rooms: ['r502'] },
    ])
    expect(matches.id).toBe(902)
    expect(JSON.parse(localStorage.getItem(SUBSCRIBE_KEY)!).roomId).toBe(502)
    await subscription.unsubscribe()
    expect(matches.id).toBe(5)
    expect(localStorage.getItem(SUBSCRIBE_KEY)).toBeNull()
    expect(relays.filter((r) => r.channel === 'match:current-changed').map((r) => r.data)).toEqual([{ matchId: 5 }])
  })

  it('a restore waits for a load already running instead of finding no room', async () => {
    let answer: (value: unknown) => void = () => undefined
    const { matches, subscription } = setup({
      'GET /user/plaza/relay/subscribe-list': () => new Promise((resolve) => (answer = resolve)),
      'GET /user/match/901': () => cloudMatch(901),
    })
    localStorage.setItem(SUBSCRIBE_KEY, JSON.stringify(room()))
    const load = subscription.loadCandidates()
    const restore = subscription.restoreSaved()
    answer({ list: [room()] })
    await load
    expect(await restore).toBe('restored')
    expect(matches.id).toBe(901)
  })

  it.each([
    ['the load fails: the stored room stays', () => new Error('down'), '订阅数据加载失败，已切回「基础」模式', true],
    ['the room is gone', () => ({ list: [] }), '订阅的直播间已不可用，已切回「基础」模式', false],
    ['the room has no match', () => ({ list: [room({ matchId: 0 })] }), '订阅的赛事暂无数据，已切回「基础」模式', false],
    ['its match does not load', () => ({ list: [room({ matchId: 904 })] }), '订阅的赛程数据加载失败，已切回「基础」模式', false],
  ])('a failed restore when %s', async (_name, listReply, text, keeps) => {
    const { subscription } = setup({
      'GET /user/plaza/relay/subscribe-list': listReply,
      'GET /user/match/904': () => new Error('gone'),
    })
    localStorage.setItem(SUBSCRIBE_KEY, JSON.stringify(room()))
    expect(await subscription.restoreSaved()).toBe('failed')
    expect(toasts).toContain(`warning:${text}`)
    expect(localStorage.getItem(SUBSCRIBE_KEY) !== null).toBe(keeps)
  })

  it('the time switch goes on only with permission', () => {
    const { subscription } = setup({})
    subscription.prepareSubscribeTime(false)
    subscription.prepareSubscribeTime(true)
    expect(subscription.subscribeTimeEnabled).toBe(false)
    expect(subscription.setSubscribeTimeEnabled(true, false)).toBe(false)
    expect(subscription.setSubscribeTimeEnabled(true, true)).toBe(true)
  })
})
