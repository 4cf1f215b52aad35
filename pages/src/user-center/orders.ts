// The purchases of the user centre go through one cashier. An order whose reply is slow may come back
// after the user has placed another (closed the panel, bought push channels instead): only the newest
// order may open the cashier, so the one being paid is never replaced by an older one.
import { createLatestRequest } from '@/shell/latest-request'
import { orderNoOf } from './api'

export interface OrderDesk {
  /** Sends the buy; its order opens the cashier unless a newer order was placed meanwhile. */
  place(buy: () => Promise<unknown>): Promise<void>
}

export function createOrderDesk(openCashier: (orderNo: string) => void, noOrder: () => void): OrderDesk {
  const latest = createLatestRequest()
  return {
    async place(buy) {
      const ticket = latest.begin()
      let reply: unknown
      try {
        reply = await buy()
      } catch {
        // The client has shown the cloud's text.
        return
      }
      if (!latest.isCurrent(ticket)) return
      const no = orderNoOf(reply)
      if (no) openCashier(no)
      else noOrder()
    },
  }
}
