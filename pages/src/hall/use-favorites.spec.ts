import { beforeEach, describe, expect, it, vi } from 'vitest'
import { reactive } from 'vue'

const account = reactive({ isLogin: true })
const toggleFavorite = vi.fn()
const favoriteIds = vi.fn()
const shown: string[] = []

vi.mock('@/cloud/account', () => ({ useAccountStore: () => account }))
vi.mock('vue-i18n', () => ({
  useI18n: () => ({ t: (key: string, named?: { name: string }) => (named ? `${key}「${named.name}」` : key) }),
}))
vi.mock('@/shell/toast', () => ({
  toast: {
    success: (text: string) => shown.push(`success ${text}`),
    info: (text: string) => shown.push(`info ${text}`),
    error: (text: string) => shown.push(`error ${text}`),
  },
}))
vi.mock('./api', () => ({
  hallApi: { toggleFavorite: (id: number) => toggleFavorite(id), favoriteIds: () => favoriteIds() },
}))

import { CloudError } from '@/cloud/api'
import { accountLeft } from '@/cloud/account-boundary'
import { setStorageAccount } from '@/cloud/account-storage'
import { useFavorites } from './use-favorites'
import { favoritesStorageKey } from './favorites'

// The keys of the accounts A (user 7) and B (user 8).
const keyOfA = `${favoritesStorageKey}.7`
const keyOfB = `${favoritesStorageKey}.8`

const event = { id: 5, eventName: '决赛' }

describe('square favourites', () => {
  beforeEach(() => {
    localStorage.clear()
    shown.length = 0
    toggleFavorite.mockReset()
    favoriteIds.mockReset()
    account.isLogin = true
    setStorageAccount(7)
  })

  it("reads only the positive numbers of the account's stored set", () => {
    localStorage.setItem(keyOfA, '["3",0,-2,5]')
    expect(Array.from(useFavorites().ids.value)).toEqual([5])
  })

  it('signed out, toggles the set in this page, names the event, and keeps nothing in storage', async () => {
    account.isLogin = false
    setStorageAccount(0)
    localStorage.setItem(favoritesStorageKey, '[5]')
    localStorage.setItem(keyOfA, '[5]')
    const favorites = useFavorites()
    expect(Array.from(favorites.ids.value)).toEqual([])
    await favorites.toggle(event)
    expect(Array.from(favorites.ids.value)).toEqual([5])
    await favorites.toggle(event)
    expect(Array.from(favorites.ids.value)).toEqual([])
    expect(shown).toEqual(['success main.hotEvents.favorited「决赛」', 'info main.hotEvents.unfavorited「决赛」'])
    expect(toggleFavorite).not.toHaveBeenCalled()
    expect([localStorage.getItem(favoritesStorageKey), localStorage.getItem(keyOfA), localStorage.length]).toEqual(['[5]', '[5]', 2])
  })

  it.each([
    ['a new square for B', () => useFavorites()],
    ['the square shown when B is taken', (reused?: ReturnType<typeof useFavorites>) => reused!],
  ])("%s shows none of A's stars while B's ids load, and keeps none of them when that read fails", async (_name, square) => {
    localStorage.setItem(keyOfA, '[5,6]')
    const shownForA = useFavorites()
    expect(shownForA.has(5)).toBe(true)
    setStorageAccount(8)
    accountLeft()
    const favorites = square(shownForA)
    let answer!: (value: unknown) => void
    favoriteIds.mockReturnValueOnce(new Promise((_resolve, reject) => (answer = reject)))
    const loading = favorites.loadIds()
    expect([favorites.has(5), favorites.has(6)]).toEqual([false, false])
    answer(new CloudError('HTTP 502', { status: 502 }))
    await loading
    expect(Array.from(favorites.ids.value)).toEqual([])
    toggleFavorite.mockResolvedValueOnce({ favorited: true })
    await favorites.toggle({ id: 9, eventName: 'B的赛事' })
    expect(localStorage.getItem(keyOfB)).toBe('[9]')
    expect(localStorage.getItem(keyOfA)).toBe('[5,6]')
    setStorageAccount(7)
    expect(Array.from(useFavorites().ids.value)).toEqual([5, 6])
  })

  it('signed in, drops a second toggle while the first is in flight', async () => {
    let answer!: (value: unknown) => void
    toggleFavorite.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const favorites = useFavorites()
    const first = favorites.toggle(event)
    await favorites.toggle(event)
    answer({ favorited: true })
    await first
    expect(toggleFavorite).toHaveBeenCalledTimes(1)
    expect(favorites.has(5)).toBe(true)
    expect(localStorage.getItem(keyOfA)).toBe('[5]')
  })

  it.each([
    ['the cloud says removed', () => Promise.resolve({ favorited: false }), false, ['info main.hotEvents.unfavorited「决赛」']],
    ['the call gets no reply', () => Promise.reject(new CloudError('timeout')), true, ['error main.hotEvents.favoriteFailed「决赛」']],
    ['the cloud answers 502', () => Promise.reject(new CloudError('HTTP 502', { status: 502 })), true, ['error main.hotEvents.favoriteFailed「决赛」']],
    ['the client told it already', () => Promise.reject(new CloudError('登录已过期', { code: 401, told: true })), true, []],
  ])('signed in, %s', async (_name, reply, kept, toasts) => {
    localStorage.setItem(keyOfA, '[5]')
    toggleFavorite.mockImplementationOnce(reply)
    const favorites = useFavorites()
    await favorites.toggle(event)
    expect(favorites.has(5)).toBe(kept)
    expect(shown).toEqual(toasts)
  })

  it('a toggle for an id that is not a positive number sends nothing', async () => {
    const favorites = useFavorites()
    await favorites.toggle({ id: -1 as number, eventName: 'x' })
    expect(toggleFavorite).not.toHaveBeenCalled()
  })

  // Stars left as the last known set by a failed read are told as not read, and a retry that answers clears
  // it; the account that takes over starts from "not answered yet".
  it('the cloud ids replace the stored set; a failure keeps it and is told as not read until an answer', async () => {
    localStorage.setItem(keyOfA, '[1]')
    favoriteIds.mockResolvedValueOnce({ ids: [2, 3] }).mockRejectedValueOnce(new Error('x')).mockResolvedValueOnce({ ids: [4] })
    const favorites = useFavorites()
    expect([favorites.read.known, favorites.read.failed]).toEqual([false, false])
    await favorites.loadIds()
    expect(localStorage.getItem(keyOfA)).toBe('[2,3]')
    await favorites.loadIds()
    expect([Array.from(favorites.ids.value), favorites.read.failed]).toEqual([[2, 3], true])
    await favorites.loadIds()
    expect([Array.from(favorites.ids.value), favorites.read.failed]).toEqual([[4], false])
    favoriteIds.mockRejectedValueOnce(new Error('x'))
    await favorites.loadIds()
    setStorageAccount(8)
    accountLeft()
    expect([favorites.read.known, favorites.read.failed]).toEqual([false, false])
  })
})
