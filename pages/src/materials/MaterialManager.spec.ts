import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { i18n } from '@/shell/catalogue'
import { deferred } from '@/shell/deferred'

const fakes = vi.hoisted(() => ({
  toast: { error: vi.fn(), info: vi.fn(), success: vi.fn(), warning: vi.fn() },
  market: {
    categories: vi.fn(async () => []),
    sports: vi.fn(async () => []),
    list: vi.fn(async () => ({ total: 0, list: [] })),
    buy: vi.fn(),
    use: vi.fn(async () => ({ content: '{"name":"计分板"}', name: '计分板', mtrType: 'score_bar', sourceId: 7 })),
  },
}))
vi.mock('@/shell/toast', () => ({ toast: fakes.toast, keepToastsClearOf: () => () => {} }))
vi.mock('./market-api', () => ({ marketApi: fakes.market }))

import MaterialManager from './MaterialManager.vue'
import MarketDetail from './MarketDetail.vue'
import MarketPanel from './MarketPanel.vue'
import { CashierDialog } from '@/cashier'

describe('the material manager market', () => {
  beforeEach(() => {
    installFakeBridge({ list_materials: () => [] })
    Object.values(fakes.market).forEach((f) => f.mockClear())
  })
  afterEach(removeFakeBridge)

  it('a buy answered after its detail was closed and another opened neither busies nor covers that one', async () => {
    const manager = shallowMount(MaterialManager, { global: { plugins: [i18n] } })
    await flushPromises()
    ;(manager.vm.$ as unknown as { setupState: { tab: string } }).setupState.tab = 'market'
    await flushPromises()
    const reply = deferred<{ purchased: number; orderNo: string }>()
    fakes.market.buy.mockReturnValueOnce(reply.promise)
    const item = (id: number) => ({ id, name: `素材${id}`, priceType: 'paid', price: 9.9 })
    const open = async (id: number) => {
      manager.findComponent(MarketPanel).vm.$emit('open', item(id))
      await flushPromises()
    }
    const detail = () => manager.findComponent(MarketDetail)
    const detailProps = () => detail().props() as { itemId: number | null; busy: boolean }
    await open(7)
    detail().vm.$emit('apply', item(7))
    await flushPromises()
    expect(detailProps().busy).toBe(true)
    expect((manager.findComponent(MarketPanel).props() as { applyingIds?: number[] }).applyingIds).toEqual([7])
    detail().vm.$emit('close')
    await open(9)
    expect([detailProps().itemId, detailProps().busy]).toEqual([9, false])
    reply.resolve({ purchased: 0, orderNo: 'ORD-7' })
    await flushPromises()
    expect((manager.findComponent(CashierDialog).props() as { visible: boolean }).visible).toBe(false)
    expect(detailProps().itemId).toBe(9)
    manager.unmount()
  })

  // The manager open on its market tab, after the free item 7 was applied from it.
  async function applyFreeItemFromMarket() {
    const manager = shallowMount(MaterialManager, { global: { plugins: [i18n] } })
    await flushPromises()
    ;(manager.vm.$ as unknown as { setupState: { tab: string } }).setupState.tab = 'market'
    await flushPromises()
    manager.findComponent(MarketPanel).vm.$emit('apply', { id: 7, name: '计分板', priceType: 'free', price: 0 })
    await flushPromises()
    return manager
  }

  // A market item the library already holds: another press must not take a second copy of it.
  it.each([
    ['held as a copy of that item', [{ id: 'mm-held', name: '计分板', mtr_type: 'score_bar', created_at: '', source_market_id: 7 }], 'mm-held', 0],
    ['held only as the working copy of a publication', [{ id: 'mm-7', name: '计分板', mtr_type: 'score_bar', created_at: '', source_market_id: 7 }], null, 1],
  ])('a free item %s is taken into the library again only when no copy of it is held', async (_name, entries, appliedId, uses) => {
    const host: FakeBridge = installFakeBridge({
      list_materials: () => entries,
      load_material: () => ({ name: '计分板', elements: [] }),
      save_material: () => null,
      director_send_cmd: () => 1,
    })
    const manager = await applyFreeItemFromMarket()
    expect(fakes.market.use).toHaveBeenCalledTimes(uses)
    expect(host.calls.filter((c) => c.command === 'save_material')).toHaveLength(uses)
    if (appliedId) expect(host.calls.find((c) => c.command === 'load_material')?.args).toEqual({ id: appliedId })
    manager.unmount()
  })

  // Whether a copy is held is read from the library: when that read fails, nothing is taken again.
  it('a market item is not taken again while the library cannot be listed, and the user is told', async () => {
    let lists = 0
    const host: FakeBridge = installFakeBridge({
      list_materials: () => (lists++ === 0 ? [] : new Error('store unreadable')),
      save_material: () => null,
      director_send_cmd: () => 1,
    })
    fakes.toast.warning.mockClear()
    const manager = await applyFreeItemFromMarket()
    expect(fakes.market.use).not.toHaveBeenCalled()
    expect(host.calls.filter((c) => c.command === 'save_material')).toHaveLength(0)
    expect(fakes.toast.warning).toHaveBeenCalledWith('本地素材未能读取，无法确认是否已有该素材，请稍后重试')
    manager.unmount()
  })
})
