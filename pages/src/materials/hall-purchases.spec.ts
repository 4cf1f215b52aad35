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
    expect(purchases.state.busy).toBe(true)
    await purchases[press](item(7))
    expect(saves).toHaveLength(1)
    expect(deps.buy).toHaveBeenCalledTimes(1)
    saves[0].done.resolve('mm1')
    await taking
    expect(deps.obtained).toHaveBeenCalledTimes(1)
    expect(purchases.state.busy).toBe(false)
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
})
