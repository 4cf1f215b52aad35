import { describe, expect, it, vi } from 'vitest'
import { reactive } from 'vue'
import { shallowMount } from '@vue/test-utils'
import { i18n } from '@/shell/catalogue'

vi.mock('@/shell/toast', () => ({ toast: { error: vi.fn(), info: vi.fn(), success: vi.fn(), warning: vi.fn() } }))
import LocalPanel from './LocalPanel.vue'
import MarketPanel from './MarketPanel.vue'
import { initialPagedState } from './paged-list'
import type { MarketItem, MaterialEntry } from './types'
import type { Market } from './use-materials'

const entry: MaterialEntry = { id: 'a', name: '比分条', mtr_type: 'score_bar', created_at: '' }
const item: MarketItem = { id: 1, name: '片头', priceType: 'free', price: 0 }

// What a list shows while its first page (or the local library) loads: an indicator whether or not
// something is listed already, and the list itself once there is one.
const rows: Array<[string, boolean, number, { indicator: boolean; cards: number; empty: boolean }]> = [
  ['first load, nothing yet', true, 0, { indicator: true, cards: 0, empty: false }],
  ['reload over a list', true, 1, { indicator: true, cards: 1, empty: false }],
  ['loaded, empty', false, 0, { indicator: false, cards: 0, empty: true }],
  ['loaded', false, 1, { indicator: false, cards: 1, empty: false }],
]

function marketOf(loading: boolean, count: number, known = !loading, failed = false): Market {
  const list = Array.from({ length: count }, () => item)
  const state = reactive({ ...initialPagedState<MarketItem>(), loading, list, total: count, known, failed })
  return {
    filters: reactive({ keyword: '', priceType: '', sort: 'new' }),
    state,
    list: { reload: async () => undefined, more: async () => undefined, hasMore: () => false, invalidate: () => undefined },
    categories: { value: [] },
    choicesFailed: reactive({ categories: failed, sports: false }),
    sports: { value: [] },
    loadChoices: async () => undefined,
  } as unknown as Market
}

describe('material list loading', () => {
  it.each(rows)('local library: %s', (_name, loading, count, expected) => {
    const panel = shallowMount(LocalPanel, {
      props: { entries: Array.from({ length: count }, () => entry), loading, mode: 'hall' },
      global: { plugins: [i18n] },
    })
    const indicator = panel.find('[data-test="list-loading"]').exists() || (count === 0 && panel.find('.mat-state t-loading-stub').exists())
    expect({ indicator, cards: panel.findAll('[data-test="local-card"]').length, empty: panel.find('[data-test="local-empty"]').exists() }).toEqual(expected)
  })

  it.each([
    ['never listed', 0, false, { cards: 0, empty: false, notRead: true }],
    ['listed before', 2, true, { cards: 2, empty: false, notRead: true }],
  ])('a local library the host could not list, %s, is not told as empty', (_name, count, known, expected) => {
    const panel = shallowMount(LocalPanel, {
      props: { entries: Array.from({ length: count }, (_, i) => ({ ...entry, id: `m${i}` })), loading: false, mode: 'manager', read: { known, failed: true, reading: false } },
      global: { plugins: [i18n] },
    })
    expect({
      cards: panel.findAll('[data-test="local-card"]').length,
      empty: panel.find('[data-test="local-empty"]').exists(),
      notRead: panel.findComponent({ name: 'NotRead' }).exists(),
    }).toEqual(expected)
  })

  it('a category list that could not be read says so in its choice, not that there are none', () => {
    const panel = shallowMount(MarketPanel, { props: { market: marketOf(false, 1, true, true), mode: 'hall' }, global: { plugins: [i18n] } })
    const [category, sport] = panel.findAll('t-select-stub')
    expect([category.attributes('empty'), sport.attributes('empty')]).toEqual(['选项未能读取，请重新打开重试', undefined])
  })

  it.each(rows)('market: %s', (_name, loading, count, expected) => {
    const panel = shallowMount(MarketPanel, { props: { market: marketOf(loading, count), mode: 'hall' }, global: { plugins: [i18n] } })
    const indicator = panel.find('[data-test="list-loading"]').exists() || (count === 0 && panel.find('.mat-state t-loading-stub').exists())
    expect({ indicator, cards: panel.findAll('[data-test="market-card"]').length, empty: panel.find('[data-test="market-empty"]').exists() }).toEqual(expected)
  })

  // A market that could not be read is never "no matching materials": it keeps what it listed and says so.
  it.each([
    ['never answered', 0, false, { cards: 0, empty: false, notRead: true }],
    ['answered none, then a filter failed', 0, true, { cards: 0, empty: false, notRead: true }],
    ['a filter failed over a list', 2, true, { cards: 2, empty: false, notRead: true }],
  ])('market that failed, %s', (_name, count, known, expected) => {
    const panel = shallowMount(MarketPanel, { props: { market: marketOf(false, count, known, true), mode: 'manager' }, global: { plugins: [i18n] } })
    expect({
      cards: panel.findAll('[data-test="market-card"]').length,
      empty: panel.find('[data-test="market-empty"]').exists(),
      notRead: panel.findComponent({ name: 'NotRead' }).exists(),
    }).toEqual(expected)
  })

  // The purchased badge of a local copy comes from the purchased set: when that set could not be read, a
  // copy without the badge is not known to be unbought, so the hall says so while a card could carry it.
  it.each([
    ['hall, a market copy, the set failed', 'hall', true, { failed: true, known: true }, { notRead: '已购买标记未能读取', badges: 1 }],
    ['hall, a market copy, the set never answered', 'hall', true, { failed: true, known: false }, { notRead: '已购买标记未能读取', badges: 1 }],
    ['hall, no market copy, the set failed', 'hall', false, { failed: true, known: true }, { notRead: null, badges: 0 }],
    ['hall, a market copy, the set read', 'hall', true, { failed: false, known: true }, { notRead: null, badges: 1 }],
    ['manager, a market copy, the set failed', 'manager', true, { failed: true, known: true }, { notRead: null, badges: 0 }],
  ] as const)('purchased badges: %s', (_name, mode, fromMarket, read, expected) => {
    const entries: MaterialEntry[] = [
      { ...entry, id: 'm1', ...(fromMarket ? { source_market_id: 503 } : {}) },
      { ...entry, id: 'm2', ...(fromMarket ? { source_market_id: 504 } : {}) },
    ]
    const panel = shallowMount(LocalPanel, {
      props: { entries, loading: false, mode, purchased: new Set([503]), purchasedRead: { ...read, reading: false } },
      global: { plugins: [i18n] },
    })
    const line = panel.findAllComponents({ name: 'NotRead' }).find((found) => found.props('name') === 'purchased')
    expect({ notRead: line ? line.props('text') : null, badges: panel.findAll('[data-test="purchased-badge"]').length }).toEqual(expected)
  })
})
