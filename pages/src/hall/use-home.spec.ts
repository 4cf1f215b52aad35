import { beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'

const account = reactive({ isLogin: false })
const calls = { ownEvents: vi.fn(), favoriteList: vi.fn(), plazaEvents: vi.fn() }

vi.mock('@/cloud/account', () => ({ useAccountStore: () => account }))
vi.mock('./api', () => ({
  get hallApi() {
    return calls
  },
}))

import { setStorageAccount } from '@/cloud/account-storage'
import { useHome } from './use-home'
import { favoritesStorageKey } from './favorites'

// The signed-in account's (user 7) stored set.
const KEY = `${favoritesStorageKey}.7`
function signIn(yes: boolean): void {
  account.isLogin = yes
  setStorageAccount(yes ? 7 : 0)
}

const own = (count: number) => ({ list: Array.from({ length: count }, (_, n) => ({ id: n + 1, name: `赛事${n + 1}` })) })

describe('the home tab', () => {
  beforeEach(() => {
    localStorage.clear()
    signIn(false)
    for (const call of Object.values(calls)) call.mockReset()
    calls.ownEvents.mockResolvedValue(own(20))
  })

  it('signed out, no stored set counts (not even one kept by an account) and no square request is sent', async () => {
    localStorage.setItem(favoritesStorageKey, '[2]')
    localStorage.setItem(KEY, '[2]')
    const home = useHome()
    await home.load()
    expect(calls.plazaEvents).not.toHaveBeenCalled()
    expect(calls.favoriteList).not.toHaveBeenCalled()
    home.category.value = 'favorite'
    expect(home.shown.value).toEqual([])
  })

  it('signed in without the favourite list, keeps the square events whose ids the account stored', async () => {
    signIn(true)
    calls.favoriteList.mockRejectedValue(new Error('x'))
    localStorage.setItem(KEY, '[2,"3",9]')
    calls.plazaEvents.mockResolvedValue({ list: [{ id: 1 }, { id: 2, eventName: '决赛', startTime: 1748732400 }, { id: 3 }] })
    const home = useHome()
    await home.load()
    home.category.value = 'favorite'
    expect(home.shown.value.map((card) => [card.id, card.start_date])).toEqual([[2, '2025-06-01']])
    expect(calls.plazaEvents).toHaveBeenCalledWith({ page: 1, size: 100 })
  })

  it('signed in, a failed favourite list falls back to the stored set', async () => {
    signIn(true)
    localStorage.setItem(KEY, '[1]')
    calls.favoriteList.mockRejectedValue(new Error('x'))
    calls.plazaEvents.mockResolvedValue({ list: [{ id: 1, eventName: 'a' }] })
    const home = useHome()
    await home.load()
    home.category.value = 'favorite'
    expect(home.shown.value.map((card) => card.id)).toEqual([1])
  })

  it('a search on page 3 returns to page 1; a failed load keeps the cards and is told as not read', async () => {
    const home = useHome()
    await home.load()
    home.page.value = 3
    expect(home.pageCards.value.map((card) => card.id)).toEqual([17, 18, 19, 20])
    home.search.value = '赛事1'
    await nextTick()
    expect(home.page.value).toBe(1)
    expect(home.shown.value.map((card) => card.id)).toEqual([1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19])
    calls.ownEvents.mockRejectedValueOnce(new Error('502'))
    await home.load()
    expect([home.categoryRead.value.failed, home.loading.value, home.shown.value.length]).toEqual([true, false, 11])
  })

  it('a quiet refresh shows a new event without a loading state, keeps the list told as not read when it fails, and the older of two overlapping loads never wins', async () => {
    const home = useHome()
    await home.load()
    calls.ownEvents.mockResolvedValueOnce(own(21))
    const refreshing = home.load({ quiet: true })
    expect(home.loading.value).toBe(false)
    await refreshing
    expect(home.shown.value).toHaveLength(21)
    calls.ownEvents.mockRejectedValueOnce(new Error('502'))
    await home.load({ quiet: true })
    expect([home.categoryRead.value.failed, home.shown.value.length]).toEqual([true, 21])
    let answerSlow: (value: unknown) => void = () => undefined
    calls.ownEvents.mockReturnValueOnce(new Promise((resolve) => (answerSlow = resolve))).mockResolvedValueOnce(own(3))
    const slow = home.load({ quiet: true })
    await home.load({ quiet: true })
    answerSlow(own(30))
    await slow
    expect(home.shown.value).toHaveLength(3)
    expect(home.categoryRead.value.failed).toBe(false)
  })

  const three = { list: [{ id: 7, eventName: '甲' }, { id: 8, eventName: '乙' }, { id: 9, eventName: '丙' }] }

  it.each([
    { name: 'signed in, the favourite list fails and nothing is stored', first: 'cloud', stored: null, square: 'ok' },
    { name: 'signed in, the favourite list and the square both fail', first: 'cloud', stored: '[7]', square: 'fail' },
    { name: 'signed in, the favourite list fails though the square answers', first: 'cloud', stored: '[7]', square: 'ok' },
    { name: 'shown from the stored set, the square fails', first: 'stored', stored: '[7,8,9]', square: 'fail' },
  ])('a failed refresh keeps the favourites shown: $name', async ({ first, stored, square }) => {
    signIn(true)
    if (first === 'cloud') calls.favoriteList.mockResolvedValueOnce(three)
    else {
      calls.favoriteList.mockRejectedValueOnce(new Error('502'))
      localStorage.setItem(KEY, '[7,8,9]')
    }
    calls.plazaEvents.mockResolvedValueOnce(three)
    const home = useHome()
    await home.load()
    home.category.value = 'favorite'
    expect(home.shown.value.map((card) => card.id)).toEqual([7, 8, 9])
    localStorage.removeItem(KEY)
    if (stored) localStorage.setItem(KEY, stored)
    calls.favoriteList.mockRejectedValue(new Error('502'))
    if (square === 'ok') calls.plazaEvents.mockResolvedValue({ list: [{ id: 7 }] })
    else calls.plazaEvents.mockRejectedValue(new Error('502'))
    await home.load({ quiet: true })
    expect(home.shown.value.map((card) => card.id)).toEqual([7, 8, 9])
  })

  // Signed in, favourites the cloud did not give are never "none": the account's last known set may stand
  // in for them while nothing was shown, still told as not read, until the cloud answers.
  it.each([
    { name: 'nothing stored', stored: null, square: 'ok', shown: [] },
    { name: 'the stored set, the square failing too', stored: '[7]', square: 'fail', shown: [] },
    { name: 'the stored set standing in', stored: '[7]', square: 'ok', shown: [7] },
  ])('favourites that could not be read are told as not read on their own tab, never as none: $name', async ({ stored, square, shown }) => {
    signIn(true)
    if (stored) localStorage.setItem(KEY, stored)
    calls.favoriteList.mockRejectedValue(new Error('502'))
    if (square === 'ok') calls.plazaEvents.mockResolvedValue({ list: [{ id: 7, eventName: '甲' }, { id: 8 }] })
    else calls.plazaEvents.mockRejectedValue(new Error('502'))
    const home = useHome()
    await home.load()
    expect(home.categoryRead.value.failed).toBe(false)
    home.category.value = 'favorite'
    expect([home.categoryRead.value.failed, home.categoryRead.value.known, home.shown.value.map((card) => card.id)]).toEqual([true, false, shown])
    calls.favoriteList.mockResolvedValue({ list: [{ id: 9, eventName: '丙' }] })
    await home.load()
    expect([home.categoryRead.value.failed, home.shown.value.map((card) => card.id)]).toEqual([false, [9]])
  })

  it('shows the favourites loading until they are known, while the own events show as soon as they are', async () => {
    signIn(true)
    let answer: (value: unknown) => void = () => undefined
    calls.favoriteList.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const home = useHome()
    const loading = home.load()
    await vi.waitFor(() => expect(calls.favoriteList).toHaveBeenCalled())
    expect([home.loading.value, home.shown.value.length]).toEqual([false, 20])
    home.category.value = 'favorite'
    expect(home.loading.value).toBe(true)
    answer(three)
    await loading
    expect([home.loading.value, home.shown.value.length]).toEqual([false, 3])
  })

  it('a focus refresh during the first load neither fetches again nor leaves the loading mark behind', async () => {
    let answer: (value: unknown) => void = () => undefined
    calls.ownEvents.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const home = useHome()
    const first = home.load()
    await home.load({ quiet: true })
    expect(calls.ownEvents).toHaveBeenCalledTimes(1)
    answer(own(2))
    await first
    expect([home.loading.value, home.shown.value.length]).toEqual([false, 2])
  })

  it.each([
    [{ id: 1, name: 'a' }, null, null],
    [{ id: 1, name: 'a', teams: [{}, {}, {}, {}], matchs: [{}, {}, {}, {}] }, 4, 4],
    [{ id: 1, name: 'a', teamCount: 4, matchCount: 0 }, 4, 0],
    [{ id: 1, name: 'a', teamCount: -1, matchCount: '4' }, null, null],
  ])('card counts come from the list reply %j, else are left out', async (event, teams, matches) => {
    calls.ownEvents.mockResolvedValue({ list: [event] })
    const home = useHome()
    await home.load()
    expect(home.shown.value.map((card) => [card.teamCount, card.matchCount])).toEqual([[teams, matches]])
  })
})
