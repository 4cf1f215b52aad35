import { describe, expect, it, vi } from 'vitest'
import { createHallPurchases } from './hall-purchases'
import type { MarketItem } from './types'
import { deferred } from '@/shell/deferred'

const item = (id: number): MarketItem => ({ id, name: `素材${id}`, priceType: 'paid', price: 9.9, thumbnail: `/t/${id}.png` })

function setup() {
  const saves: Array<{ itemId: number; thumbnail?: string; done: ReturnType<typeof deferred<string>> }> = []
  const deps = {
    obtain: vi.fn((itemId: number, thumbnail?: string) => {
      const done = deferred<string>()
      saves.push({ itemId, thumbnail, done })
      return done.promise
    }),
    buy: vi.fn(async () => ({ purchased: 0, orderNo: 'ORD-1' })),
    reloadPurchased: vi.fn(async () => undefined),
    obtained: vi.fn(),
    openPayment: vi.fn(),
    shows: vi.fn((_itemId: number) => true),
  }
  return { purchases: createHallPurchases(deps), deps, saves }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('the hall market purchases', () => {
  it.each([
    ['use', 'use'],
    ['buy', 'buy'],
  ] as const)('a press of %s while the paid item is being saved saves no second copy', async (_name, press) => {
    const { purchases, deps, saves } = setup()
    await purchases.buy(item(7))
    expect(deps.openPayment).toHaveBeenCalledWith('ORD-1')
    const taking = purchases.paid()
    await settle()
    expect(saves.map((s) => [s.itemId, s.thumbnail])).toEqual([[7, undefined]])
    expect(purchases.isBusy(7)).toBe(true)
    await purchases[press](item(7))
    expect(saves).toHaveLength(1)
    expect(deps.buy).toHaveBeenCalledTimes(1)
    saves[0].done.resolve('mm1')
    await taking
    expect(deps.obtained).toHaveBeenCalledTimes(1)
    expect(purchases.isBusy(7)).toBe(false)
  })

  it('an item already bought is taken at once, with its thumbnail', async () => {
    const { purchases, deps, saves } = setup()
    deps.buy.mockResolvedValueOnce({ purchased: 1, orderNo: '' })
    const buying = purchases.buy(item(8))
    await settle()
    saves[0].done.resolve('mm2')
    await buying
    expect(saves.map((s) => [s.itemId, s.thumbnail])).toEqual([[8, '/t/8.png']])
    expect(deps.openPayment).not.toHaveBeenCalled()
    expect(deps.reloadPurchased).toHaveBeenCalled()
    expect(deps.obtained).toHaveBeenCalledTimes(1)
  })

  // Item 7's buy is held; the user closes its detail and opens item 9 (or 7 again) before the reply.
  it.each([
    ['another item is shown: no payment opens over it', 9, false],
    ['the same item is shown again: its payment opens', 7, true],
  ])('a late buy reply, %s, and the shown item is never busy with it', async (_name, shownId, opens) => {
    const { purchases, deps } = setup()
    const reply = deferred<{ purchased: number; orderNo: string }>()
    deps.buy.mockReturnValueOnce(reply.promise)
    let shown = 7
    deps.shows.mockImplementation((itemId) => itemId === shown)
    const buying = purchases.buy(item(7))
    expect(purchases.isBusy(7)).toBe(true)
    shown = shownId
    expect(purchases.isBusy(9)).toBe(false)
    // The other item can be bought meanwhile.
    if (shownId === 9) {
      await purchases.buy(item(9))
      expect(deps.openPayment).toHaveBeenCalledWith('ORD-1')
    }
    deps.openPayment.mockClear()
    reply.resolve({ purchased: 0, orderNo: 'ORD-7' })
    await buying
    expect(deps.openPayment.mock.calls).toEqual(opens ? [['ORD-7']] : [])
    expect(purchases.isBusy(7)).toBe(false)
    // The payment reported is the shown item's, never the late one's.
    const taking = purchases.paid()
    await settle()
    expect(deps.obtain.mock.calls.map(([id]) => id)).toEqual([shownId])
    void taking
  })
})
