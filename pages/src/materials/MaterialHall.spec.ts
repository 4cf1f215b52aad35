import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { i18n } from '@/shell/catalogue'

const fakes = vi.hoisted(() => ({
  toast: { error: vi.fn(), info: vi.fn(), success: vi.fn(), warning: vi.fn() },
  market: {
    categories: vi.fn(async () => [{ id: 3, name: '比分条' }]),
    sports: vi.fn(async () => []),
    list: vi.fn(async () => ({ total: 0, list: [] })),
    purchased: vi.fn(async () => ({ total: 0, list: [] })),
    myList: vi.fn(async () => ({ total: 0, list: [] })),
    myDetail: vi.fn(),
    buy: vi.fn(),
  },
  publishes: [] as Array<{ localId: string; resolve: () => void }>,
}))
vi.mock('@/shell/toast', () => ({ toast: fakes.toast, keepToastsClearOf: () => () => {} }))
vi.mock('./market-api', () => ({ marketApi: fakes.market }))
vi.mock('./actions', async (original) => ({
  ...(await original<typeof import('./actions')>()),
  submitPublish: (request: { localId: string }) =>
    new Promise<void>((resolve) => fakes.publishes.push({ localId: request.localId, resolve })),
}))

import MaterialHall from './MaterialHall.vue'
import LocalPanel from './LocalPanel.vue'
import PublishDialog from './PublishDialog.vue'
import MarketDetail from './MarketDetail.vue'
import MarketPanel from './MarketPanel.vue'
import BalancePayDialog from './BalancePayDialog.vue'
import MyPublicationsPanel from './MyPublications.vue'
import { deferred } from '@/shell/deferred'
import type { MaterialEntry } from './types'

const entry = (id: string): MaterialEntry => ({ id, name: `素材 ${id}`, mtr_type: 'score_bar', created_at: '' })

describe('the hall material tab', () => {
  let host: FakeBridge
  const docs: Record<string, Record<string, unknown>> = {
    a: { name: 'a', categoryId: 3 },
    b: { name: 'b', categoryId: 3 },
    bought: { name: 'bought', sourceMarketId: 503 },
  }

  beforeEach(() => {
    host = installFakeBridge({
      list_materials: () => [entry('a'), entry('b')],
      load_material: ({ id }: Record<string, unknown>) => docs[String(id)] ?? new Error('素材不存在'),
    })
    fakes.publishes.length = 0
    Object.values(fakes.toast).forEach((f) => f.mockClear())
    Object.values(fakes.market).forEach((f) => f.mockClear())
  })
  afterEach(removeFakeBridge)

  const show = async () => {
    const hall = shallowMount(MaterialHall, { global: { plugins: [i18n] } })
    await flushPromises()
    ;(hall.vm.$ as unknown as { setupState: { tab: string } }).setupState.tab = 'local'
    await flushPromises()
    return hall
  }
  const publish = async (hall: Awaited<ReturnType<typeof show>>, id: string) => {
    hall.findComponent(LocalPanel).vm.$emit('publish', entry(id))
    await flushPromises()
  }
  const formProps = (hall: Awaited<ReturnType<typeof show>>) => hall.findComponent(PublishDialog).props() as { visible: boolean; form: unknown }
  const formShown = (hall: Awaited<ReturnType<typeof show>>) => formProps(hall).visible

  it('refuses to publish a material taken from the market', async () => {
    const hall = await show()
    await publish(hall, 'bought')
    expect(fakes.toast.warning).toHaveBeenCalledWith('该素材来源于素材市场，不支持再次发布')
    expect(formShown(hall)).toBe(false)
    hall.unmount()
  })

  it('a publication that succeeds after its form was closed leaves a form opened since open', async () => {
    const hall = await show()
    await publish(hall, 'a')
    hall.findComponent(PublishDialog).vm.$emit('submit')
    await flushPromises()
    expect(fakes.publishes.map((p) => p.localId)).toEqual(['a'])
    hall.findComponent(PublishDialog).vm.$emit('close')
    await publish(hall, 'b')
    expect(formShown(hall)).toBe(true)
    fakes.publishes[0].resolve()
    await flushPromises()
    expect(fakes.toast.success).toHaveBeenCalledWith('已提交审核，请等待管理员审核')
    expect(formShown(hall)).toBe(true)
    expect(formProps(hall).form).toMatchObject({ name: '素材 b' })
    hall.unmount()
  })

  it('a slow submit busies only the form it was sent from: the form opened next is idle and sends its own material', async () => {
    const hall = await show()
    await publish(hall, 'a')
    hall.findComponent(PublishDialog).vm.$emit('submit')
    await flushPromises()
    expect((hall.findComponent(PublishDialog).props() as { busy: boolean }).busy).toBe(true)
    hall.findComponent(PublishDialog).vm.$emit('close')
    await publish(hall, 'b')
    expect((hall.findComponent(PublishDialog).props() as { busy: boolean }).busy).toBe(false)
    hall.findComponent(PublishDialog).vm.$emit('submit')
    await flushPromises()
    expect(fakes.publishes.map((p) => p.localId)).toEqual(['a', 'b'])
    // The first answer closes nothing; the second closes its own form.
    fakes.publishes[0].resolve()
    await flushPromises()
    expect(formShown(hall)).toBe(true)
    fakes.publishes[1].resolve()
    await flushPromises()
    expect(formShown(hall)).toBe(false)
    hall.unmount()
  })

  it.each(['main-window-focus', 'material-purchased'])('catches up with purchases made elsewhere on "%s"', async (event) => {
    const hall = await show()
    const counts = () => [fakes.market.list.mock.calls.length, fakes.market.purchased.mock.calls.length, host.calls.filter((c) => c.command === 'list_materials').length]
    const before = counts()
    host.deliver(event, null)
    await flushPromises()
    expect(counts()).toEqual(before.map((n) => n + 1))
    hall.unmount()
  })

  it('a buy answered after its detail was closed and another opened neither busies nor covers that one', async () => {
    const hall = shallowMount(MaterialHall, { global: { plugins: [i18n] } })
    await flushPromises()
    const reply = deferred<{ purchased: number; orderNo: string }>()
    fakes.market.buy.mockReturnValueOnce(reply.promise)
    const item = (id: number) => ({ id, name: `素材${id}`, priceType: 'paid', price: 9.9 })
    const open = async (id: number) => {
      hall.findComponent(MarketPanel).vm.$emit('open', item(id))
      await flushPromises()
    }
    const detail = () => hall.findComponent(MarketDetail)
    const detailProps = () => detail().props() as { itemId: number | null; busy: boolean }
    await open(7)
    detail().vm.$emit('buy', item(7))
    await flushPromises()
    expect(detailProps().busy).toBe(true)
    detail().vm.$emit('close')
    await open(9)
    expect([detailProps().itemId, detailProps().busy]).toEqual([9, false])
    reply.resolve({ purchased: 0, orderNo: 'ORD-7' })
    await flushPromises()
    expect((hall.findComponent(BalancePayDialog).props() as { visible: boolean }).visible).toBe(false)
    expect(detailProps().itemId).toBe(9)
    hall.unmount()
  })

  // Until the cloud has answered, a local copy without the badge is not known to be unbought: a failed read
  // keeps the badges known before and says so beside the cards, and its retry reads the set again.
  it('a purchased set the cloud did not give keeps the badges known before, is told as not read, and is read again on retry', async () => {
    const page = (...ids: number[]) => ({ total: ids.length, list: ids.map((materialId) => ({ materialId })) }) as never
    fakes.market.purchased.mockResolvedValueOnce(page(503))
    const hall = await show()
    const panel = () => hall.findComponent(LocalPanel).props() as { purchased: Set<number>; purchasedRead: { failed: boolean; known: boolean } }
    const shown = () => [[...panel().purchased], panel().purchasedRead.known, panel().purchasedRead.failed]
    expect(shown()).toEqual([[503], true, false])
    fakes.market.purchased.mockRejectedValueOnce(new Error('HTTP 502'))
    host.deliver('main-window-focus', null)
    await flushPromises()
    expect(shown()).toEqual([[503], true, true])
    fakes.market.purchased.mockResolvedValueOnce(page(503, 504))
    hall.findComponent(LocalPanel).vm.$emit('retry-purchased')
    await flushPromises()
    expect(shown()).toEqual([[503, 504], true, false])
    hall.unmount()
  })

  // The form's drop-downs say when their choices could not be read, and opening the form reads them again.
  it('publish choices that could not be read are told in the form and read again when it opens', async () => {
    fakes.market.categories.mockRejectedValueOnce(new Error('HTTP 502'))
    const hall = await show()
    const form = () => hall.findComponent(PublishDialog).props() as { choicesFailed: { categories: boolean; sports: boolean }; categories: unknown[] }
    expect(form().choicesFailed).toEqual({ categories: true, sports: false })
    expect(fakes.market.categories).toHaveBeenCalledTimes(1)
    await publish(hall, 'a')
    expect(fakes.market.categories).toHaveBeenCalledTimes(2)
    expect([form().choicesFailed, form().categories]).toEqual([{ categories: false, sports: false }, [{ id: 3, name: '比分条' }]])
    hall.findComponent(PublishDialog).vm.$emit('close')
    await publish(hall, 'b')
    expect(fakes.market.categories).toHaveBeenCalledTimes(2)
    hall.unmount()
  })

  it('a publication whose design could not be read for 修改设计 is told, not passed over', async () => {
    fakes.market.myDetail.mockRejectedValueOnce(new Error('HTTP 502'))
    const hall = await show()
    ;(hall.vm.$ as unknown as { setupState: { tab: string } }).setupState.tab = 'mine'
    await flushPromises()
    hall.findComponent(MyPublicationsPanel).vm.$emit('modify', { id: 4, name: '片头', status: 0 })
    await flushPromises()
    expect(fakes.toast.warning).toHaveBeenCalledWith('发布详情未能读取，请重试')
    expect(host.calls.filter((call) => call.command === 'create_window')).toEqual([])
    hall.unmount()
  })
})
