// What the event square and the home tab show when a read fails: the cards shown before stay beside the
// "not read" line with its retry, and a list that was never answered is never told as empty.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { reactive } from 'vue'
import { flushPromises, shallowMount, type VueWrapper } from '@vue/test-utils'
import { RadioGroup } from 'tdesign-vue-next'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { i18n } from '@/shell/catalogue'

const account = reactive({ isLogin: true, state: { token: 't' } })
const calls = { plazaEvents: vi.fn(), favoriteIds: vi.fn(), ownEvents: vi.fn(), favoriteList: vi.fn(), toggleFavorite: vi.fn() }

vi.mock('@/shell/toast', () => ({ toast: { error: vi.fn(), info: vi.fn(), success: vi.fn(), warning: vi.fn() } }))
vi.mock('@/cloud/account', () => ({ useAccountStore: () => account }))
vi.mock('@/live/store', () => ({ useLiveStore: () => ({ startingLive: false, startLive: vi.fn() }) }))
vi.mock('./api', () => ({
  get hallApi() {
    return calls
  },
}))

import { setStorageAccount } from '@/cloud/account-storage'
import HomeTab from './HomeTab.vue'
import MarketTab from './MarketTab.vue'
import { favoritesStorageKey } from './favorites'

const fail = () => Promise.reject(new Error('HTTP 502'))
const plazaPage = (ids: number[], total = 40) => ({ list: ids.map((id) => ({ id, eventName: `e${id}` })), total })
const ownList = (count: number) => ({ list: Array.from({ length: count }, (_, n) => ({ id: n + 1, name: `赛事${n + 1}` })) })

function notRead(tab: VueWrapper, name: string) {
  const line = tab.findAllComponents({ name: 'NotRead' }).find((found) => found.props('name') === name)
  return line ? line.props('text') : null
}

describe('the event square when a read fails', () => {
  beforeEach(() => {
    installFakeBridge({})
    localStorage.clear()
    setStorageAccount(7)
    for (const call of Object.values(calls)) call.mockReset()
    calls.favoriteIds.mockResolvedValue({ ids: [] })
  })
  afterEach(removeFakeBridge)

  const shows = (tab: VueWrapper) => ({
    cards: tab.findAll('plaza-card-stub').length,
    page: tab.find('card-pager-stub').exists() ? Number(tab.find('card-pager-stub').attributes('modelvalue')) : null,
    empty: tab.find('[data-test="market-empty"]').exists(),
    notRead: notRead(tab, 'market'),
  })

  it.each([
    { name: 'the first read', first: fail, next: null, shown: { cards: 0, page: null, empty: false, notRead: '热门赛事未能读取' } },
    { name: 'a page after one was shown', first: () => Promise.resolve(plazaPage([1, 2, 3])), next: 'page', shown: { cards: 3, page: 1, empty: false, notRead: '热门赛事未能读取' } },
    { name: 'a filter after one was shown', first: () => Promise.resolve(plazaPage([1, 2, 3])), next: 'filter', shown: { cards: 3, page: 1, empty: false, notRead: '热门赛事未能读取' } },
    { name: 'a filter after an empty answer', first: () => Promise.resolve(plazaPage([], 0)), next: 'filter', shown: { cards: 0, page: null, empty: false, notRead: '热门赛事未能读取' } },
    { name: 'none: the answer is empty', first: () => Promise.resolve(plazaPage([], 0)), next: null, shown: { cards: 0, page: null, empty: true, notRead: null } },
  ])('$name', async ({ first, next, shown }) => {
    calls.plazaEvents.mockImplementationOnce(first).mockImplementation(fail)
    const tab = shallowMount(MarketTab, { global: { plugins: [i18n] } })
    await flushPromises()
    if (next === 'page') tab.findComponent({ name: 'CardPager' }).vm.$emit('update:modelValue', 2)
    if (next === 'filter') tab.findComponent<typeof RadioGroup>('[data-test="market-filters"]').vm.$emit('update:modelValue', 'living')
    await flushPromises()
    expect(shows(tab)).toEqual(shown)
    tab.unmount()
  })

  it('its retry reads the page asked for and shows it once it came', async () => {
    calls.plazaEvents.mockResolvedValueOnce(plazaPage([1, 2, 3])).mockImplementationOnce(fail).mockResolvedValueOnce(plazaPage([9]))
    const tab = shallowMount(MarketTab, { global: { plugins: [i18n] } })
    await flushPromises()
    tab.findComponent({ name: 'CardPager' }).vm.$emit('update:modelValue', 5)
    await flushPromises()
    tab.findAllComponents({ name: 'NotRead' })[0].vm.$emit('retry')
    await flushPromises()
    expect(calls.plazaEvents.mock.calls.map((call) => call[0].page)).toEqual([1, 5, 5])
    expect(shows(tab)).toEqual({ cards: 1, page: 5, empty: false, notRead: null })
    tab.unmount()
  })

  it("favourite stars the cloud did not give keep the account's last known set and say so", async () => {
    localStorage.setItem(`${favoritesStorageKey}.7`, '[2]')
    calls.plazaEvents.mockResolvedValue(plazaPage([1, 2]))
    calls.favoriteIds.mockImplementationOnce(fail).mockResolvedValueOnce({ ids: [1] })
    const tab = shallowMount(MarketTab, { global: { plugins: [i18n] } })
    await flushPromises()
    const stars = () => tab.findAll('plaza-card-stub').map((card) => card.attributes('favorite'))
    expect([stars(), notRead(tab, 'favorites')]).toEqual([['false', 'true'], '收藏状态未能读取'])
    tab.findAllComponents({ name: 'NotRead' }).find((line) => line.props('name') === 'favorites')!.vm.$emit('retry')
    await flushPromises()
    expect([stars(), notRead(tab, 'favorites')]).toEqual([['true', 'false'], null])
    tab.unmount()
  })
})

describe('the home tab when a read fails', () => {
  let bridge: FakeBridge
  beforeEach(() => {
    bridge = installFakeBridge({})
    localStorage.clear()
    setStorageAccount(7)
    for (const call of Object.values(calls)) call.mockReset()
    calls.favoriteList.mockResolvedValue({ list: [] })
  })
  afterEach(removeFakeBridge)

  const shows = (tab: VueWrapper) => ({
    cards: tab.findAll('event-card-item-stub').length,
    empty: tab.find('[data-test="home-empty"]').exists(),
    notRead: notRead(tab, 'home'),
  })

  it.each([
    { name: 'the first read', first: fail, again: [], shown: { cards: 0, empty: false, notRead: '我创建的赛事未能读取' } },
    { name: 'a quiet refresh on focus', first: () => Promise.resolve(ownList(3)), again: ['focus'], shown: { cards: 3, empty: false, notRead: '我创建的赛事未能读取' } },
    { name: 'a retry after it', first: () => Promise.resolve(ownList(3)), again: ['focus', 'retry'], shown: { cards: 3, empty: false, notRead: '我创建的赛事未能读取' } },
    { name: 'none: the answer is empty', first: () => Promise.resolve(ownList(0)), again: [], shown: { cards: 0, empty: true, notRead: null } },
  ])('own events, $name', async ({ first, again, shown }) => {
    calls.ownEvents.mockImplementationOnce(first).mockImplementation(fail)
    const tab = shallowMount(HomeTab, { global: { plugins: [i18n] } })
    await flushPromises()
    for (const step of again) {
      if (step === 'focus') bridge.deliver('main-window-focus', null)
      else tab.findComponent({ name: 'NotRead' }).vm.$emit('retry')
      await flushPromises()
    }
    expect(shows(tab)).toEqual(shown)
    expect(calls.ownEvents).toHaveBeenCalledTimes(1 + again.length)
    tab.unmount()
  })

  it('favourites the cloud did not give are told as not read on their tab, never as none', async () => {
    calls.ownEvents.mockResolvedValue(ownList(2))
    calls.favoriteList.mockImplementation(fail)
    const tab = shallowMount(HomeTab, { global: { plugins: [i18n] } })
    await flushPromises()
    expect(shows(tab)).toEqual({ cards: 2, empty: false, notRead: null })
    tab.findComponent<typeof RadioGroup>('[data-test="home-categories"]').vm.$emit('update:modelValue', 'favorite')
    await flushPromises()
    expect(shows(tab)).toEqual({ cards: 0, empty: false, notRead: '我收藏的赛事未能读取' })
    calls.favoriteList.mockResolvedValue({ list: [{ id: 4, eventName: '甲' }] })
    tab.findComponent({ name: 'NotRead' }).vm.$emit('retry')
    await flushPromises()
    expect(shows(tab)).toEqual({ cards: 1, empty: false, notRead: null })
    tab.unmount()
  })
})
