// The market detail: an item the cloud did not give is told as not read, with a retry, never closed
// without a word; an item the cloud says is not there closes it.
import { describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { i18n } from '@/shell/catalogue'

const detail = vi.fn()
vi.mock('@/shell/toast', () => ({ toast: { error: vi.fn(), info: vi.fn(), success: vi.fn(), warning: vi.fn() } }))
vi.mock('./market-api', () => ({ marketApi: { detail: (id: number) => detail(id) } }))

import MarketDetail from './MarketDetail.vue'

const item = { id: 7, name: '金色冠军比分条', priceType: 'paid', price: 9.9, purchased: 0 }

function open(mode: 'hall' | 'manager') {
  return shallowMount(MarketDetail, { props: { itemId: 7, mode }, global: { plugins: [i18n], renderStubDefaultSlot: true } })
}

describe('the market detail', () => {
  it.each(['hall', 'manager'] as const)('in the %s, a failed read stays open, says so, and its retry shows the item', async (mode) => {
    detail.mockReset()
    detail.mockRejectedValueOnce(new Error('HTTP 502')).mockResolvedValueOnce(item)
    const shown = open(mode)
    await flushPromises()
    expect(shown.emitted('close')).toBeUndefined()
    expect(shown.findComponent({ name: 'NotRead' }).props('text')).toBe('素材详情未能读取')
    expect(shown.find('[data-test="detail-buy"]').exists()).toBe(false)
    shown.findComponent({ name: 'NotRead' }).vm.$emit('retry')
    await flushPromises()
    expect([detail.mock.calls.length, shown.find('[data-test="detail-name"]').text(), shown.findComponent({ name: 'NotRead' }).exists()]).toEqual([2, item.name, false])
    shown.unmount()
  })

  it('an item the cloud says is not there closes the detail', async () => {
    detail.mockReset()
    detail.mockResolvedValueOnce(null)
    const shown = open('hall')
    await flushPromises()
    expect(shown.emitted('close')).toHaveLength(1)
    shown.unmount()
  })

  it('a slow reply for an item no longer open is dropped', async () => {
    detail.mockReset()
    let answer!: (value: unknown) => void
    detail.mockReturnValueOnce(new Promise((resolve) => (answer = resolve))).mockResolvedValueOnce({ ...item, id: 9, name: '蓝色经典比分条' })
    const shown = open('hall')
    await shown.setProps({ itemId: 9 } as never)
    await flushPromises()
    answer(item)
    await flushPromises()
    expect(shown.find('[data-test="detail-name"]').text()).toBe('蓝色经典比分条')
    shown.unmount()
  })
})
