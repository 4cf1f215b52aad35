import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { mount } from '@vue/test-utils'

const plazaEvents = vi.fn()
vi.mock('./api', () => ({ hallApi: { plazaEvents: (query: unknown) => plazaEvents(query) } }))

import { useMarket } from './use-market'
import { deferred } from '@/shell/deferred'

function mountMarket() {
  let market!: ReturnType<typeof useMarket>
  const wrapper = mount(
    defineComponent({
      setup() {
        market = useMarket()
        return () => h('div')
      },
    }),
  )
  return { market, wrapper }
}

const reply = (ids: number[], total = 40) => ({ list: ids.map((id) => ({ id, eventName: `e${id}` })), total })

describe('the event square', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    plazaEvents.mockReset()
    plazaEvents.mockResolvedValue(reply([1, 2]))
  })
  afterEach(() => vi.useRealTimers())

  it('five quick keystrokes send one request with the whole keyword, 300 ms after the last', async () => {
    const { market } = mountMarket()
    for (const text of ['上', '上海', '上海足', '上海足球', '上海足球赛']) {
      market.search.value = text
      market.onSearchInput()
      await vi.advanceTimersByTimeAsync(50)
    }
    await vi.advanceTimersByTimeAsync(249)
    expect(plazaEvents).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(plazaEvents).toHaveBeenCalledTimes(1)
    expect(plazaEvents.mock.calls[0][0]).toMatchObject({ keyword: '上海足球赛', page: 1, size: 8, sportKey: '', filter: '' })
  })

  it.each([
    ['a sport', (market: ReturnType<typeof useMarket>) => (market.sport.value = 'tennis')],
    ['a filter', (market: ReturnType<typeof useMarket>) => (market.filter.value = 'living')],
  ])('%s chosen on page 3 loads page 1 once', async (_name, change) => {
    const { market } = mountMarket()
    market.page.value = 3
    await nextTick()
    await vi.advanceTimersByTimeAsync(0)
    plazaEvents.mockClear()
    change(market)
    await nextTick()
    await nextTick()
    await vi.advanceTimersByTimeAsync(0)
    expect(plazaEvents).toHaveBeenCalledTimes(1)
    expect(plazaEvents.mock.calls[0][0]).toMatchObject({ page: 1 })
  })

  it('on page 1 a new filter loads at once', async () => {
    const { market } = mountMarket()
    market.filter.value = 'noapply'
    await nextTick()
    expect(plazaEvents).toHaveBeenCalledTimes(1)
    expect(plazaEvents.mock.calls[0][0]).toMatchObject({ filter: 'noapply', page: 1 })
  })

  it('an older reply arriving last does not replace the newer list', async () => {
    const slow = deferred<unknown>()
    plazaEvents.mockReturnValueOnce(slow.promise).mockResolvedValueOnce(reply([7, 8], 2))
    const { market } = mountMarket()
    void market.load()
    void market.load()
    await vi.advanceTimersByTimeAsync(0)
    slow.resolve(reply([1, 2, 3]))
    await vi.advanceTimersByTimeAsync(0)
    expect(market.list.value.map((event) => event.id)).toEqual([7, 8])
    expect(market.total.value).toBe(2)
    expect(market.loading.value).toBe(false)
  })

  it('a failed load shows the failed state with nothing listed', async () => {
    plazaEvents.mockResolvedValueOnce(reply([1])).mockRejectedValueOnce(new Error('502'))
    const { market } = mountMarket()
    await market.load()
    await market.load()
    expect(market.failed.value).toBe(true)
    expect(market.list.value).toEqual([])
    expect(market.total.value).toBe(0)
  })

  it('leaving the tab cancels a pending search', async () => {
    const { market, wrapper } = mountMarket()
    market.search.value = 'x'
    market.onSearchInput()
    wrapper.unmount()
    await vi.advanceTimersByTimeAsync(1000)
    expect(plazaEvents).not.toHaveBeenCalled()
  })
})
