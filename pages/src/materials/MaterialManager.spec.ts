import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { installFakeBridge, removeFakeBridge } from '@/bridge/fake'
import { i18n } from '@/shell/catalogue'
import { deferred } from '@/shell/deferred'

const fakes = vi.hoisted(() => ({
  toast: { error: vi.fn(), info: vi.fn(), success: vi.fn(), warning: vi.fn() },
  market: {
    categories: vi.fn(async () => []),
    sports: vi.fn(async () => []),
    list: vi.fn(async () => ({ total: 0, list: [] })),
    buy: vi.fn(),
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
})
