// The main hall's ways of taking a market item: using a free (or bought, or own) one, buying one, and
// taking the item once its payment is reported. One at a time: a press while one runs is ignored, so a
// second press never saves a second local copy. Failures are silent (the client has shown the cloud's
// text).
import type { MarketItem } from './types'

// Raised to every window when the material manager has bought an item, so the hall can show it.
export const MATERIAL_PURCHASED_EVENT = 'material-purchased'

export interface HallPurchaseDeps {
  obtain: (itemId: number, thumbnail?: string) => Promise<unknown>
  buy: (itemId: number) => Promise<{ purchased?: number; orderNo?: string } | undefined>
  reloadPurchased: () => Promise<void>
  obtained: () => void // toast, close the detail and reload the lists
  openPayment: (orderNo: string) => void
}

export interface HallPurchases {
  readonly state: { busy: boolean }
  use(item: MarketItem): Promise<void>
  buy(item: MarketItem): Promise<void>
  paid(): Promise<void>
}

export function createHallPurchases(deps: HallPurchaseDeps, state = { busy: false }): HallPurchases {
  let buying: MarketItem | null = null
  let running = 0

  async function run(work: () => Promise<void>): Promise<void> {
    running += 1
    state.busy = true
    try {
      await work()
    } catch {
      // Silent.
    } finally {
      running -= 1
      state.busy = running > 0
    }
  }

  return {
    state,
    async use(item) {
      if (state.busy) return
      await run(async () => {
        await deps.obtain(item.id, item.thumbnail)
        deps.obtained()
      })
    },
    async buy(item) {
      if (state.busy) return
      await run(async () => {
        const reply = await deps.buy(item.id)
        if (Number(reply?.purchased) === 1) {
          await deps.obtain(item.id, item.thumbnail)
          void deps.reloadPurchased()
          deps.obtained()
        } else if (reply?.orderNo) {
          buying = item
          deps.openPayment(String(reply.orderNo))
        }
      })
    },
    // The payment is done, so this runs even when something else holds the busy flag; it holds the
    // flag itself until the copy is saved.
    async paid() {
      const item = buying
      buying = null
      await run(async () => {
        await deps.reloadPurchased().catch(() => undefined)
        if (!item) return
        await deps.obtain(item.id)
        deps.obtained()
      })
    },
  }
}
