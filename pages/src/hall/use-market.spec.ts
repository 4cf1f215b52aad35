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

type Market = ReturnType<typeof useMarket>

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
    market.goTo(3)
    await vi.advanceTimersByTimeAsync(0)
    expect(market.page.value).toBe(3)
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
    expect(market.status.reading).toBe(false)
  })

  // A page the cloud did not give is not an empty square: what was shown stays (cards, total and the page
  // the pager shows), the read is marked failed, and a retry reads the page that was asked for.
  it.each([
    { name: 'the first read fails', first: null, then: (m: Market) => m.load(), shown: { ids: [], total: 0, page: 1, known: false } },
    { name: 'another page fails', first: [1, 2], then: (m: Market) => m.goTo(3), shown: { ids: [1, 2], total: 40, page: 1, known: true } },
    { name: 'a new filter fails', first: [1, 2], then: (m: Market) => void (m.filter.value = 'living'), shown: { ids: [1, 2], total: 40, page: 1, known: true } },
    { name: 'a retry fails again', first: [1, 2], then: (m: Market) => m.load(), shown: { ids: [1, 2], total: 40, page: 1, known: true } },
  ])('a failed read keeps what was shown and says so: $name', async ({ first, then, shown }) => {
    if (first) plazaEvents.mockResolvedValueOnce(reply(first))
    else plazaEvents.mockRejectedValueOnce(new Error('502'))
    const { market } = mountMarket()
    await market.load()
    plazaEvents.mockRejectedValue(new Error('502'))
    await then(market)
    await nextTick()
    await vi.advanceTimersByTimeAsync(0)
    expect({
      ids: market.list.value.map((event) => event.id),
      total: market.total.value,
      page: market.page.value,
      known: market.status.known,
    }).toEqual(shown)
    expect([market.status.failed, market.status.reading]).toEqual([true, false])
  })

  it('a retry after a failed page reads that page, and its answer moves the pager there', async () => {
    const { market } = mountMarket()
    await market.load()
    plazaEvents.mockRejectedValueOnce(new Error('502')).mockResolvedValueOnce(reply([17, 18]))
    market.goTo(3)
    await vi.advanceTimersByTimeAsync(0)
    expect([market.page.value, market.status.failed]).toEqual([1, true])
    await market.load()
    expect(plazaEvents.mock.calls.map((call) => call[0].page)).toEqual([1, 3, 3])
    expect([market.page.value, market.list.value.map((event) => event.id), market.status.failed]).toEqual([3, [17, 18], false])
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
