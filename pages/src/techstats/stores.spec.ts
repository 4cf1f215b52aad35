import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const toasts = vi.hoisted(() => [] as string[])
vi.mock('@/shell/toast', () => ({
  toast: {
    success: (text: string) => toasts.push(`success:${text}`),
    info: (text: string) => toasts.push(`info:${text}`),
    warning: (text: string) => toasts.push(`warning:${text}`),
    error: (text: string) => toasts.push(`error:${text}`),
    successCentred: (text: string) => toasts.push(`success-centred:${text}`),
  },
}))
const relays = vi.hoisted(() => [] as { channel: string; data: unknown }[])
// A relay can be held, as a busy host holds it, to play what happens meanwhile.
const relayGate = vi.hoisted(() => ({ wait: Promise.resolve() as Promise<unknown> }))
vi.mock('@/bridge', () => ({
  invoke: async (_command: string, args: { channel: string; data: unknown }) => {
    relays.push(args)
    await relayGate.wait
  },
  listen: async () => () => undefined,
}))

import { CloudError } from '@/cloud/api'
import { bindCloudClient } from '@/matches'
import { createFakeCloud, type SentRequest } from '@/matches/fake-cloud'
import { setLocale } from '@/shell/catalogue'
import { timeoutBadge } from './figures'
import { useCurrentMatchInfo } from './match-store'
import { followMatchChange, followRoomMessage } from './session'
import { SUBSCRIBE_KEY, timeSwitchOutcome, useTechStatsSubscribe } from './subscribe-store'
import { unreadStatus } from '@/shell/read-state'
import { setStorageAccount } from '@/cloud/account-storage'
import { accountLeft } from '@/cloud/account-boundary'

// The subscription kept for the signed-in account (user 7).
const STORED = `${SUBSCRIBE_KEY}.7`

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
  relayGate.wait = Promise.resolve()
  localStorage.clear()
  setStorageAccount(7)
})

// A reply the test hands out when it chooses, as a slow cloud would.
function later<T = unknown>() {
  let answer: (value: T) => void = () => undefined
  const reply = new Promise<T>((resolve) => (answer = resolve))
  return { reply, answer }
}

const legacyMatch = (id: number, period = 'Q-1') => ({ ...cloudMatch(id, period), sport: null })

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

  it.each([
    ['the cloud scoring', cloudMatch(5), 'p3', 'DELETE /user/match/record/13'],
    ['the legacy scoring', legacyMatch(5), 'three_shot_sink', 'DELETE /user/match/record/13'],
  ])('with %s, an undo pressed while a record is on its way removes that record', async (_name, view, key, deletion) => {
    const post = later()
    let list = [{ id: 10, recordedAt: '2025-06-01 10:00:00', entityType: 'team', entityId: 7 }]
    const { fake, matches } = setup({
      'GET /user/match/5': () => view,
      'POST /user/match/record': () => post.reply,
      'GET /user/match/record/list': () => ({ list }),
      'DELETE /user/match/record/*': () => null,
    })
    await matches.changeCurrentMatch(5)
    const recorded = matches.subAddMatchRecord(key, 'home')
    const undone = matches.subDelNewestMatchRecord()
    list = [...list, { id: 13, recordedAt: '2025-06-01 10:00:05', entityType: 'team', entityId: 7 }]
    post.answer({ id: 13 })
    expect(await recorded).toBe(true)
    expect(await undone).toBe(true)
    expect(writes(fake)).toEqual(['POST /user/match/record', deletion])
    expect(matches.period).toBe('Q-1')
    expect(toasts).toEqual(['success-centred:撤销成功'])
  })

  type Matches = ReturnType<typeof setup>['matches']
  it.each([
    // [case, presses in order (each posts once, in order), which posts the cloud refuses, the deletions]
    ['a score, then an undo: the score fails', (m: Matches) => [m.subAddMatchRecord('p3', 'home'), m.subDelNewestMatchRecord()], [0], []],
    ['a player score, then that player\'s undo: the score fails', (m: Matches) => [
      m.subAddPlayerMatchRecord('p3', { entityId: 71 }, 'home'),
      m.subDelNewestPlayerMatchRecord(71),
    ], [0], []],
    ['a home score, then the guest side\'s undo: the score fails', (m: Matches) => [
      m.subAddMatchRecord('p3', 'home'),
      m.subDelTeamNewestMatchRecord('guest'),
    ], [0], ['DELETE /user/match/record/11']],
    ['two scores, two undos: the second score fails', (m: Matches) => [
      m.subAddMatchRecord('p3', 'home'),
      m.subAddMatchRecord('p3', 'home'),
      m.subDelNewestMatchRecord(),
      m.subDelNewestMatchRecord(),
    ], [1], ['DELETE /user/match/record/20']],
    ['a score, then an undo: the score is filed', (m: Matches) => [m.subAddMatchRecord('p3', 'home'), m.subDelNewestMatchRecord()], [], ['DELETE /user/match/record/20']],
  ])('%s: an undo pressed behind a press takes back that press or nothing', async (_name, press, refused, deletions) => {
    const post = later()
    let posts = 0
    // The guest's foul, the home's foul and a home player's foul were filed long before.
    let list = [
      { id: 11, recordedAt: '2025-06-01 10:00:00', entityType: 'team', entityId: 8 },
      { id: 12, recordedAt: '2025-06-01 10:00:01', entityType: 'team', entityId: 7 },
      { id: 13, recordedAt: '2025-06-01 10:00:02', entityType: 'player', entityId: 71 },
    ]
    const { fake, matches } = setup({
      'GET /user/match/5': () => cloudMatch(5),
      'POST /user/match/record': async () => {
        const mine = posts++
        await post.reply
        if (refused.includes(mine)) throw new Error('502 Bad Gateway')
        const id = 20 + mine
        list = [...list, { id, recordedAt: `2025-06-01 10:00:1${mine}`, entityType: 'team', entityId: 7 }]
        return { id }
      },
      'GET /user/match/record/list': () => ({ list }),
      'DELETE /user/match/record/*': (request) => {
        list = list.filter((record) => `/user/match/record/${record.id}` !== request.path)
        return null
      },
    })
    await matches.changeCurrentMatch(5)
    const results = press(matches)
    post.answer(null)
    await Promise.all(results)
    expect(writes(fake).filter((write) => write.startsWith('DELETE'))).toEqual(deletions)
    // Nothing the user did not press is taken back: the old fouls stay.
    expect(list.map((record) => record.id)).toEqual(expect.arrayContaining([11, 12, 13].filter((id) => !deletions.includes(`DELETE /user/match/record/${id}`))))
  })

  it.each([
    ['no id', {}],
    ['id 0', { id: 0 }],
    ['a text that is no number', { id: 'x' }],
  ])('a legacy record whose reply has %s failed: nothing is kept or announced', async (_name, reply) => {
    const { matches } = setup({ 'GET /user/match/5': () => legacyMatch(5), 'POST /user/match/record': () => reply })
    await matches.changeCurrentMatch(5)
    expect(await matches.subAddMatchRecord('three_shot_sink', 'home')).toBe(false)
    expect(matches.records).toEqual([])
    expect(toasts).toEqual(['error:操作失败，请重试'])
    expect(dataChanges()).toEqual([])
  })

  it('a player record refreshes the statistics before it is announced', async () => {
    const { fake, matches } = setup({ 'GET /user/match/5': () => cloudMatch(5), 'POST /user/match/record': () => ({ id: 4 }) })
    await matches.changeCurrentMatch(5)
    const answers: boolean[] = []
    expect(await matches.subAddPlayerMatchRecord('p3', { entityId: 71 }, 'home', (ok) => answers.push(ok))).toBe(true)
    const post = fake.sent.findIndex((r) => r.method === 'POST')
    expect(fake.sent[post].body).toEqual({ matchId: 5, entityType: 'player', entityId: 71, statType: 'p3', value: 1, period: 'Q-1' })
    expect(fake.sent.slice(post + 1).map((r) => r.path)).toEqual(['/user/match/stat?matchId=5'])
    expect(answers).toEqual([true])
    expect(dataChanges()).toEqual([{ matchId: 5, kind: 'record', source: 'scorekeeper' }])
  })

  it.each([
    ['team records', (matches: ReturnType<typeof setup>['matches']) => [matches.subAddMatchRecord('p3', 'home'), matches.subAddMatchRecord('foul', 'guest')]],
    ['player records', (matches: ReturnType<typeof setup>['matches']) => [
      matches.subAddPlayerMatchRecord('p3', { entityId: 71 }, 'home'),
      matches.subAddPlayerMatchRecord('foul', { entityId: 81 }, 'guest'),
    ]],
  ])('%s pressed before a period change behind a slow record are filed under the period they were pressed in', async (_name, press) => {
    const post = later()
    const { fake, matches } = setup({
      'GET /user/match/5': () => cloudMatch(5, 'Q-1'),
      'POST /user/match/record': () => post.reply,
      'PUT /user/match/5/stage': () => null,
    })
    await matches.changeCurrentMatch(5)
    const presses = press(matches)
    const moved = matches.subChangeStage('next')
    await new Promise((resolve) => setTimeout(resolve, 0))
    // The period change waits for the presses before it.
    expect(writes(fake)).toEqual(['POST /user/match/record'])
    expect(matches.period).toBe('Q-1')
    post.answer({ id: 20 })
    expect(await Promise.all(presses)).toEqual([true, true])
    expect(await moved).toBe(true)
    expect(writes(fake)).toEqual(['POST /user/match/record', 'POST /user/match/record', 'PUT /user/match/5/stage'])
    expect(fake.sent.filter((r) => r.method === 'POST').map((r) => (r.body as { period: string }).period)).toEqual(['Q-1', 'Q-1'])
    expect(matches.period).toBe('Q-2')
  })

  it.each([
    ['leaving warm-up starts the match: its new status is announced after the period', 'R-0', [
      { matchId: 5, kind: 'stage', source: 'scorekeeper', stage: 'Q-1' },
      { matchId: 5, kind: 'status', source: 'scorekeeper', status: 1 },
    ]],
    ['a later period leaves the status alone', 'Q-1', [{ matchId: 5, kind: 'stage', source: 'scorekeeper', stage: 'Q-2' }]],
  ])('%s', async (_name, from, announced) => {
    // The cloud starts a match when it leaves warm-up.
    const stored = { period: from, status: from === 'R-0' ? 0 : 1 }
    const { matches } = setup({
      'GET /user/match/5': () => ({ ...cloudMatch(5, stored.period), status: stored.status }),
      'PUT /user/match/5/stage': (request) => {
        stored.period = (request.body as { stage: string }).stage
        stored.status = 1
        return null
      },
    })
    await matches.changeCurrentMatch(5)
    expect(await matches.subChangeStage('next')).toBe(true)
    expect(dataChanges()).toEqual(announced)
    expect(matches.match.status).toBe(1)
  })

  it.each([
    ['four periods, the third current: the second half', cloudMatch(5, 'Q-3'), 3],
    ['four periods, the second current: the first half', cloudMatch(5, 'Q-2'), 1],
  ])('the timeout badge with %s', async (_name, view, badge) => {
    const stageTotals = { 'Q-1': { timeout: 1 }, 'Q-3': { timeout: 1 }, 'Q-4': { timeout: 2 } }
    const { matches } = setup({
      'GET /user/match/5': () => view,
      'GET /user/match/stat': () => ({ teams: [{ participantId: 7, score: 0, totals: { timeout: 4 }, stageTotals, players: [] }] }),
    })
    await matches.changeCurrentMatch(5)
    expect(timeoutBadge(matches.figures.home, matches.timeoutWindow)).toBe(badge)
  })

  it("figures that could not be read again stay the match's last ones; another match's are not shown for it", async () => {
    const stat = (score: number) => ({ teams: [{ participantId: 7, score, totals: {}, stageTotals: {}, players: [] }] })
    const replies: unknown[] = [stat(12), new Error('HTTP 502'), new Error('HTTP 502')]
    const { matches } = setup({
      'GET /user/match/5': () => cloudMatch(5),
      'GET /user/match/6': () => cloudMatch(6),
      'GET /user/match/stat': () => replies.shift(),
    })
    await matches.changeCurrentMatch(5)
    expect(matches.stat).toEqual(stat(12))
    await matches.reloadCurrentMatch()
    expect(matches.stat).toEqual(stat(12))
    await matches.changeCurrentMatch(6)
    expect(matches.stat).toBeNull()
  })

  it('a legacy match counts the timeouts of the current period alone', async () => {
    let next = 20
    const { matches } = setup({ 'GET /user/match/5': () => legacyMatch(5, 'Q-4'), 'POST /user/match/record': () => ({ id: ++next }) })
    await matches.changeCurrentMatch(5)
    await matches.subAddMatchRecord('timeout', 'home')
    matches.changeStage('Q-3')
    await matches.subAddMatchRecord('timeout', 'home')
    expect(timeoutBadge(matches.figures.home, matches.timeoutWindow)).toBe(1)
  })

  it.each([
    ['zh-cn', '第一节'],
    ['en', 'Q1'],
  ] as const)('a period is named in the interface language (%s)', async (locale, name) => {
    const { matches } = setup({ 'GET /user/match/5': () => cloudMatch(5) })
    await matches.changeCurrentMatch(5)
    setLocale(locale)
    try {
      expect(matches.periodName('Q-1')).toBe(name)
    } finally {
      setLocale('zh-cn')
    }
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

describe('a read that failed is not a fact', () => {
  const fail = () => new CloudError('HTTP 502', { status: 502 })
  const stat = { teams: [{ participantId: 7, score: 9, totals: {}, stageTotals: {}, players: [{ entityId: 70, name: '张三' }] }] }
  // Each case: what the window's search for its match finds, the replies of the match read in turn, and what
  // the window holds after the opening and after one "read again".
  it.each([
    ['which match could not be read (live init 502)', [fail(), 5], [cloudMatch(5)], { id: 0, known: false, failed: true }, { id: 5, failed: false }],
    ['the match could not be read', [5, 5], [fail(), cloudMatch(5)], { id: 0, known: false, failed: true }, { id: 5, failed: false }],
    ['no match is named: that is an answer', [0, 0], [], { id: 0, known: true, failed: false }, { id: 0, failed: false }],
    ['a match is read', [5, 5], [cloudMatch(5), cloudMatch(5)], { id: 5, known: true, failed: false }, { id: 5, failed: false }],
  ] as const)('the opening: %s', async (_case, found, views, opened, again) => {
    const finds: unknown[] = [...found]
    const replies: unknown[] = [...views]
    const { matches } = setup({ 'GET /user/match/5': () => replies.shift(), 'GET /user/match/stat': () => stat })
    const find = async () => {
      const next = finds.shift()
      if (next instanceof Error) throw next
      return next as number
    }
    await matches.openMatch(find)
    expect({ id: matches.id, known: matches.matchRead.known, failed: matches.matchRead.failed }).toEqual(opened)
    await matches.readAgain()
    expect({ id: matches.id, failed: matches.matchRead.failed }).toEqual(again)
  })

  it('a failed search leaves a match another window announced meanwhile alone', async () => {
    const { matches } = setup({ 'GET /user/match/5': () => cloudMatch(5), 'GET /user/match/stat': () => stat })
    await matches.openMatch(async () => {
      await matches.changeCurrentMatch(5)
      throw fail()
    })
    expect([matches.id, matches.matchRead.failed]).toEqual([5, false])
  })

  it('a reload that failed keeps the match shown and says so; reading again clears it', async () => {
    const views: unknown[] = [cloudMatch(5, 'Q-2'), fail(), cloudMatch(5, 'Q-3')]
    const { matches } = setup({ 'GET /user/match/5': () => views.shift(), 'GET /user/match/stat': () => stat })
    await matches.changeCurrentMatch(5)
    await expect(matches.reloadCurrentMatch()).rejects.toThrow()
    expect([matches.id, matches.period, matches.quickRecordVisible, matches.matchRead.failed]).toEqual([5, 'Q-2', true, true])
    await matches.readAgain()
    expect([matches.period, matches.matchRead.failed]).toEqual(['Q-3', false])
  })

  it('figures and players that could not be read are told apart from none, and read again', async () => {
    const stats: unknown[] = [fail(), stat]
    const { matches } = setup({ 'GET /user/match/5': () => cloudMatch(5), 'GET /user/match/stat': () => stats.shift() })
    await matches.changeCurrentMatch(5)
    expect([matches.stat, matches.statRead.failed, matches.matchRead.failed]).toEqual([null, true, false])
    await matches.readAgain()
    expect([matches.statTeams[0]?.players.length, matches.statRead.failed]).toEqual([1, false])
  })

  it("another match's figures are not read yet, whatever the last match's read came to", async () => {
    const stats: unknown[] = [fail(), new Promise(() => undefined)]
    const { matches } = setup({
      'GET /user/match/5': () => cloudMatch(5),
      'GET /user/match/6': () => cloudMatch(6),
      'GET /user/match/stat': () => stats.shift(),
    })
    await matches.changeCurrentMatch(5)
    void matches.changeCurrentMatch(6)
    await vi.waitFor(() => expect(matches.id).toBe(6))
    expect([matches.statRead.known, matches.statRead.failed]).toEqual([false, false])
  })

  // The permission is read when the subscribe panel shows; only an answer decides between the switch and
  // the certification question.
  it.each([
    ['switching off', false, {}, false, 'switch'],
    ['not read yet', true, { reading: true }, false, 'reading'],
    ['the read failed', true, { failed: true, reading: false }, false, 'not-read'],
    ['the read failed after an answer', true, { known: true, failed: true }, true, 'not-read'],
    ['not allowed', true, { known: true }, false, 'certify'],
    ['allowed', true, { known: true }, true, 'switch'],
  ] as const)('the time switch: %s', (_case, on, status, allowed, outcome) => {
    expect(timeSwitchOutcome(on, { ...unreadStatus(), ...status }, allowed)).toBe(outcome)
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

  it.each([
    ['returns it to warm-up, announcing R-0', false, 'R-0'],
    ['announces the period it keeps when the cloud refuses warm-up', true, 'Q-2'],
  ])('undoing the only record of a started match %s', async (_name, refuse, announced) => {
    let list = [{ id: 11, recordedAt: '2025-06-01 10:00:02', entityType: 'team', entityId: 7 }]
    let period = 'Q-2'
    const { fake, matches } = setup({
      'GET /user/match/5': () => cloudMatch(5, period),
      'GET /user/match/record/list': () => ({ list }),
      'DELETE /user/match/record/*': () => void (list = []),
      'PUT /user/match/5/stage': () => (refuse ? new Error('refused') : void (period = 'R-0')),
    })
    await matches.changeCurrentMatch(5)
    await matches.subDelTeamNewestMatchRecord('home')
    expect(writes(fake)).toEqual(['DELETE /user/match/record/11', 'PUT /user/match/5/stage'])
    expect(dataChanges()).toEqual([{ matchId: 5, kind: 'stage', source: 'scorekeeper', stage: announced }])
    expect(matches.period).toBe(announced)
  })

  it.each([
    ['the guest side', 'guest', 22],
    ['the home side: its newest, the foul', 'home', 23],
    ['all sides: the newest of the match', 'all', 23],
  ] as const)('a legacy team undo for %s removes that record from the figures', async (_name, side, deleted) => {
    let next = 20
    const { fake, matches } = setup({
      'GET /user/match/5': () => legacyMatch(5),
      'POST /user/match/record': () => ({ id: ++next }),
      'DELETE /user/match/record/*': () => null,
    })
    await matches.changeCurrentMatch(5)
    await matches.subAddMatchRecord('three_shot_sink', 'home')
    await matches.subAddMatchRecord('perimeter_shot_sink', 'guest')
    await matches.subAddMatchRecord('foul', 'home')
    expect(await matches.subDelTeamNewestMatchRecord(side)).toBe(true)
    expect(writes(fake).filter((w) => w.startsWith('DELETE'))).toEqual([`DELETE /user/match/record/${deleted}`])
    expect(matches.records.map((r) => r.id)).toEqual([21, 22, 23].filter((id) => id !== deleted))
  })
})

describe('presses while the match on screen changes', () => {
  type Matches = ReturnType<typeof setup>['matches']
  it.each([
    // [case, the presses, the request the cloud holds while the match changes, the writes]
    ['two undos', (m: Matches) => [m.subDelNewestMatchRecord(), m.subDelNewestMatchRecord()], 'DELETE', ['DELETE /user/match/record/11']],
    ['a period change, then an undo', (m: Matches) => [m.subChangeStage('next'), m.subDelNewestMatchRecord()], 'PUT', ['PUT /user/match/5/stage']],
    // The other match has started and has no record: a side's undo there would put it back to warm-up.
    ["an undo, then a side's undo", (m: Matches) => [m.subDelNewestMatchRecord(), m.subDelTeamNewestMatchRecord('home')], 'DELETE', ['DELETE /user/match/record/11']],
    ['an undo, then a player score', (m: Matches) => [m.subDelNewestMatchRecord(), m.subAddPlayerMatchRecord('p3', { entityId: 71 }, 'home')], 'DELETE', ['DELETE /user/match/record/11']],
  ])('%s: what waits behind a slow reply changes nothing in the match shown next', async (_name, press, held, expected) => {
    const reply = later()
    const { fake, matches } = setup({
      'GET /user/match/5': () => cloudMatch(5, 'Q-2'),
      'GET /user/match/6': () => cloudMatch(6, 'Q-3'),
      'GET /user/match/record/list': (request) =>
        (request.options?.params as { matchId?: number } | undefined)?.matchId === 5 ? { list: [{ id: 11, recordedAt: '2025-06-01 10:00:02', entityType: 'team', entityId: 7 }] } : { list: [] },
      'DELETE /user/match/record/*': () => (held === 'DELETE' ? reply.reply : null),
      'PUT /user/match/5/stage': () => (held === 'PUT' ? reply.reply : null),
      'PUT /user/match/6/stage': () => null,
      'POST /user/match/record': () => ({ id: 30 }),
    })
    await matches.changeCurrentMatch(5)
    const presses = press(matches)
    await vi.waitFor(() => expect(writes(fake)).toHaveLength(1))
    await matches.changeCurrentMatch(6)
    reply.answer(null)
    expect(await Promise.all(presses)).toEqual([true, false])
    expect(writes(fake)).toEqual(expected)
    expect(matches.period).toBe('Q-3')
  })
})

describe('a match that has ended or was cancelled', () => {
  type Matches = ReturnType<typeof setup>['matches']
  const everyPress = (m: Matches) => [
    m.subAddMatchRecord('p3', 'home'),
    m.subAddPlayerMatchRecord('p3', { entityId: 71 }, 'home'),
    m.subDelNewestMatchRecord(),
    m.subDelTeamNewestMatchRecord('guest'),
    m.subDelNewestPlayerMatchRecord(71),
    m.subDelMatchRecord(11, 'p3'),
    m.subChangeStage('next'),
    m.subChangeTeamColor(7, { color: '#ff0000', text_color: '#ffffff' }),
    m.subSetPlayerStatus(71, { onCourt: true }),
    m.subSubstitutePlayer(71, 72),
  ]
  const routes = (status: number) => ({
    'GET /user/match/5': () => ({ ...cloudMatch(5, 'Q-4'), status }),
    'GET /user/match/record/list': () => ({ list: [{ id: 11, recordedAt: '2025-06-01 10:00:02', entityType: 'team', entityId: 7 }] }),
    'POST /user/match/record': () => ({ id: 30 }),
  })

  it.each([
    ['ended', 2, '本场比赛已结束，数据不能再修改'],
    ['cancelled', 3, '本场比赛已取消，数据不能再修改'],
  ])('%s: every press is refused with the reason and sends nothing', async (_name, status, text) => {
    const { fake, matches } = setup(routes(status))
    await matches.changeCurrentMatch(5)
    const presses = everyPress(matches)
    expect(await Promise.all(presses)).toEqual(presses.map(() => false))
    expect(writes(fake)).toEqual([])
    expect(dataChanges()).toEqual([])
    expect(toasts).toEqual(presses.map(() => `warning:${text}`))
    expect(matches.closedStatus).toBe(status)
  })

  it("the manager's end of the match shown refuses the presses after it; another match's end changes nothing", async () => {
    const { fake, matches } = setup(routes(1))
    await matches.changeCurrentMatch(5)
    followMatchChange({ matchId: 6, kind: 'status', source: 'games', status: 2 }, matches)
    followMatchChange({ matchId: 5, kind: 'record', source: 'director' }, matches)
    expect(await matches.subAddMatchRecord('p3', 'home')).toBe(true)
    // A press already waiting when the end arrives is refused at its turn.
    const waiting = [matches.subAddMatchRecord('p3', 'home'), matches.subAddMatchRecord('p3', 'guest')]
    followMatchChange({ matchId: 5, kind: 'status', source: 'games', status: 2 }, matches)
    expect(await Promise.all(waiting)).toEqual([false, false])
    expect(await matches.subAddMatchRecord('p3', 'home')).toBe(false)
    expect(writes(fake)).toEqual(['POST /user/match/record'])
    expect(toasts.filter((text) => text.startsWith('warning:'))).toEqual(Array(3).fill('warning:本场比赛已结束，数据不能再修改'))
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
    expect(JSON.parse(localStorage.getItem(STORED)!).roomId).toBe(502)
    await subscription.unsubscribe()
    expect(matches.id).toBe(5)
    expect(localStorage.getItem(STORED)).toBeNull()
    expect(relays.filter((r) => r.channel === 'match:current-changed').map((r) => r.data)).toEqual([{ matchId: 5 }])
  })

  it.each([
    ['a failed player status says so', () => new Error('down'), ['error:操作失败，请重试']],
    ['a player status failure the client has told adds no second message', () => new CloudError('网络请求错误', { status: 502, told: true }), []],
  ])('%s', async (_name, reply, expected) => {
    const { matches } = setup({ 'GET /user/match/5': () => cloudMatch(5), 'POST /user/match/player/status': reply })
    await matches.changeCurrentMatch(5)
    toasts.length = 0
    expect(await matches.subSetPlayerStatus(31, { onCourt: true })).toBe(false)
    expect(toasts.filter((text) => text.startsWith('error:'))).toEqual(expected)
  })

  it.each([
    ['a failed load says so', () => new Error('down'), ['error:可订阅直播间加载失败，请重试']],
    // The lost sign-in (or a failure the client reported) has shown its one message already.
    ['a failure the client has told adds no second message', () => new CloudError('登录过期，请重新登录', { code: 401, told: true }), []],
  ])('%s', async (_name, listReply, expected) => {
    const { subscription } = setup({ 'GET /user/plaza/relay/subscribe-list': listReply })
    expect(await subscription.loadCandidates()).toBe(false)
    expect(toasts.filter((text) => text.startsWith('error:'))).toEqual(expected)
    // The window tells the rooms as not read, never as none to subscribe to.
    expect(subscription.candidatesFailed).toBe(true)
  })

  it("the subscription kept for the next opening is the account's: back for it after a sign-out, never for the next", async () => {
    const { matches, subscription } = setup({
      'GET /user/match/901': () => cloudMatch(901),
      'GET /user/plaza/relay/subscribe-list': () => ({ list: [room()] }),
    })
    await subscription.subscribe(room() as never)
    relays.length = 0
    setStorageAccount(0)
    accountLeft()
    expect(subscription.active).toBeNull()
    expect(wssRooms()).toEqual([{ action: 'unsubscribe', rooms: ['match-room-501'] }])

    setStorageAccount(8)
    expect(await subscription.restoreSaved()).toBe('none')
    expect(subscription.active).toBeNull()

    setStorageAccount(7)
    expect(await subscription.restoreSaved()).toBe('restored')
    expect([subscription.active?.roomId, matches.id]).toEqual([501, 901])
  })

  it('a restore waits for a load already running instead of finding no room', async () => {
    let answer: (value: unknown) => void = () => undefined
    const { matches, subscription } = setup({
      'GET /user/plaza/relay/subscribe-list': () => new Promise((resolve) => (answer = resolve)),
      'GET /user/match/901': () => cloudMatch(901),
    })
    localStorage.setItem(STORED, JSON.stringify(room()))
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
    localStorage.setItem(STORED, JSON.stringify(room()))
    expect(await subscription.restoreSaved()).toBe('failed')
    expect(toasts).toContain(`warning:${text}`)
    expect(localStorage.getItem(STORED) !== null).toBe(keeps)
  })

  it.each([
    ['a new record', 'addMatchRecord'],
    ['a deleted record', 'delMatchRecord'],
    ['a player change', 'updateMatchPlayer'],
    ['a period change', 'changeMatchStage'],
    ['a colour change', 'changeMatchTeamColor'],
  ])('%s of another match is ignored', async (_name, type) => {
    const { fake, matches, subscription } = setup({ 'GET /user/match/5': () => cloudMatch(5, 'Q-2') })
    await matches.changeCurrentMatch(5)
    const before = fake.sent.length
    const shown = JSON.stringify(matches.match.team_color)
    const colours = { team_color: { 7: { color: '#ff0000', text_color: '#ffffff' } } }
    await followRoomMessage(type, { match_id: 6, matchId: 6, stage: 'Q-4', ...colours }, matches, subscription)
    expect(fake.sent.length).toBe(before)
    expect(matches.period).toBe('Q-2')
    expect(JSON.stringify(matches.match.team_color)).toBe(shown)
  })

  it('leaving subscribe mode while the saved room is restored ends the restore', async () => {
    const rooms = later()
    const { fake, matches, subscription } = setup({
      'GET /user/match/5': () => cloudMatch(5),
      'GET /user/match/901': () => cloudMatch(901),
      'GET /user/plaza/relay/subscribe-list': () => rooms.reply,
    })
    await matches.changeCurrentMatch(5)
    localStorage.setItem(STORED, JSON.stringify(room()))
    const restore = subscription.restoreSaved()
    await subscription.unsubscribe()
    rooms.answer({ list: [room()] })
    expect(await restore).toBe('none')
    expect(matches.id).toBe(5)
    expect(subscription.active).toBeNull()
    expect(localStorage.getItem(STORED)).toBeNull()
    expect(wssRooms()).toEqual([])
    expect(fake.sent.some((r) => r.path === '/user/match/901')).toBe(false)
  })

  it('leaving subscribe mode while a subscription waits on its relay leaves the room and keeps the match', async () => {
    const relay = later()
    const { matches, subscription } = setup({
      'GET /user/match/5': () => cloudMatch(5),
      'GET /user/match/901': () => cloudMatch(901),
    })
    await matches.changeCurrentMatch(5)
    relayGate.wait = relay.reply
    const subscribing = subscription.subscribe(room() as never)
    const leaving = subscription.unsubscribe()
    relay.answer(undefined)
    await Promise.all([subscribing, leaving])
    expect(matches.id).toBe(5)
    expect(subscription.active).toBeNull()
    expect(localStorage.getItem(STORED)).toBeNull()
    expect(wssRooms()).toEqual([
      { action: 'subscribe', rooms: ['match-room-501'] },
      { action: 'unsubscribe', rooms: ['match-room-501'] },
    ])
    expect(toasts).toEqual([])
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
