// The main hall's ways of taking a market item: using a free (or bought, or own) one, buying one, and
// taking the item once its payment is reported. One at a time for each item: a press on an item while
// its work runs is ignored, so a second press never saves a second local copy; another item is free to
// take. A reply may come after the user closed that item's detail and opened another, so a buy opens its
// payment only while its own item is shown. Failures are silent (the client has shown the cloud's text).
import type { MarketItem } from './types'

// Raised to every window when the material manager has bought an item, so the hall can show it.
export const MATERIAL_PURCHASED_EVENT = 'material-purchased'

/** Work on market items whose busy state is each item's own: one item's slow reply never holds another. */
export interface ItemWork {
  /** The items whose work runs, once for each run. */
  readonly state: { busyItems: number[] }
  isBusy(itemId: number): boolean
  run<T>(itemId: number, work: () => Promise<T>): Promise<T>
}

export function createItemWork(state = { busyItems: [] as number[] }): ItemWork {
  return {
    state,
    isBusy: (itemId) => state.busyItems.includes(itemId),
    async run(itemId, work) {
      state.busyItems.push(itemId)
      try {
        return await work()
      } finally {
        state.busyItems.splice(state.busyItems.indexOf(itemId), 1)
      }
    },
  }
}

export interface HallPurchaseDeps {
  obtain: (itemId: number, thumbnail?: string) => Promise<unknown>
  buy: (itemId: number) => Promise<{ purchased?: number; orderNo?: string } | undefined>
  reloadPurchased: () => Promise<void>
  obtained: (itemId: number) => void // toast, close that item's detail if shown, reload the lists
  openPayment: (orderNo: string) => void
  shows: (itemId: number) => boolean // whether that item's detail is on screen
}

export interface HallPurchases {
  /** The items whose work runs, once for each run. */
  readonly state: { busyItems: number[] }
  isBusy(itemId: number): boolean
  use(item: MarketItem): Promise<void>
  buy(item: MarketItem): Promise<void>
  paid(): Promise<void>
}

export function createHallPurchases(deps: HallPurchaseDeps, state = { busyItems: [] as number[] }): HallPurchases {
  let buying: MarketItem | null = null
  const items = createItemWork(state)
  const isBusy = items.isBusy

  async function run(itemId: number, work: () => Promise<void>): Promise<void> {
    await items.run(itemId, work).catch(() => {
      // Silent.
    })
  }

  return {
    state,
    isBusy,
    async use(item) {
      if (isBusy(item.id)) return
      await run(item.id, async () => {
        await deps.obtain(item.id, item.thumbnail)
        deps.obtained(item.id)
      })
    },
    async buy(item) {
      if (isBusy(item.id)) return
      await run(item.id, async () => {
        const reply = await deps.buy(item.id)
        if (Number(reply?.purchased) === 1) {
          await deps.obtain(item.id, item.thumbnail)
          void deps.reloadPurchased()
          deps.obtained(item.id)
        } else if (reply?.orderNo && deps.shows(item.id)) {
          buying = item
          deps.openPayment(String(reply.orderNo))
        }
      })
    },
    // The payment is done, so this runs even when the item is busy with something else; it holds the
    // item's busy state itself until the copy is saved.
    async paid() {
      const item = buying
      buying = null
      if (!item) {
        await deps.reloadPurchased().catch(() => undefined)
        return
      }
      await run(item.id, async () => {
        await deps.reloadPurchased().catch(() => undefined)
        await deps.obtain(item.id)
        deps.obtained(item.id)
      })
    },
  }
}
