import { describe, expect, it } from 'vitest'
import { deferred } from '@/shell/deferred'
import { createOrderDesk } from './orders'

// Each row places the orders in turn (the first one slow), then answers them in the order given;
// what the cashier shows and the "no order" messages are what the user sees.
type Answer = { order: number; reply?: unknown; fails?: boolean }

describe('orders opening the cashier', () => {
  it.each([
    ['the newer order answered first: the older reply opens nothing', 2, [{ order: 1, reply: {} }, { order: 0, reply: {} }], ['N1'], 0],
    ['the older order answered first: still only the newer opens', 2, [{ order: 0, reply: {} }, { order: 1, reply: {} }], ['N1'], 0],
    ['the newer order fails: the older one does not open in its place', 2, [{ order: 1, fails: true }, { order: 0, reply: {} }], [], 0],
    ['an older reply without an order number says nothing', 2, [{ order: 1, reply: {} }, { order: 0, reply: { cashierOrderNo: '' } }], ['N1'], 0],
    ['the only order without an order number says so', 1, [{ order: 0, reply: { cashierOrderNo: '' } }], [], 1],
  ] as const)('%s', async (_name, count, answers, opened, noOrders) => {
    const shown: string[] = []
    let missing = 0
    const desk = createOrderDesk((no) => shown.push(no), () => (missing += 1))
    const buys = Array.from({ length: count }, () => deferred<unknown>())
    const placed = buys.map((buy) => desk.place(() => buy.promise))
    for (const answer of answers as readonly Answer[]) {
      if (answer.fails) buys[answer.order].reject(new Error('502'))
      else buys[answer.order].resolve({ cashierOrderNo: `N${answer.order}`, ...(answer.reply as object) })
      await placed[answer.order]
    }
    expect(shown).toEqual(opened)
    expect(missing).toBe(noOrders)
  })

  it('an order placed after the last one was answered opens its cashier too', async () => {
    const shown: string[] = []
    const desk = createOrderDesk((no) => shown.push(no), () => undefined)
    await desk.place(async () => ({ cashierOrderNo: 'A' }))
    await desk.place(async () => ({ cashierOrderNo: 'B' }))
    expect(shown).toEqual(['A', 'B'])
  })
})
