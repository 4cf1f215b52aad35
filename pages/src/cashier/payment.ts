// Paying an order, for every dialog that takes money. A pay call whose reply is lost (a time-out, a
// server failure, a dropped connection) may have taken the money all the same, so nothing is told until
// the cloud has been asked for the order's state: paid, not paid, or, while the cloud cannot say,
// "confirming" with the checks going on. After such an outcome the order is read again, so the dialog
// shows the balance as it now is. A refusal the cloud answered is known: nothing was taken.
import { outcomeUnknown } from '@/cloud/api'
import type { CashierApi, CashierOrder, PayReply } from './cashier-api'
import { createCheckLoop, type CheckTimers } from './check-loop'

export type PaymentStep =
  | { kind: 'paid' } // by the reply, or by the order's state after a lost reply
  | { kind: 'answered'; reply: PayReply } // the cloud answered "not paid" (a QR code to show, a balance not taken)
  | { kind: 'refused'; error: unknown } // the cloud refused: nothing was taken
  | { kind: 'unpaid' } // the reply was lost and the order is not paid
  | { kind: 'confirming' } // the reply was lost and the cloud cannot say yet; the checks go on
  | { kind: 'unconfirmed' } // every check failed as well

export interface PaymentRun {
  // Every step but "confirming" is the last of its payment.
  onStep(step: PaymentStep): void
  // The order read again after a lost reply's outcome.
  onOrder?(order: CashierOrder): void
}

export interface OrderPaymentDeps {
  api: Pick<CashierApi, 'pay' | 'status' | 'readOrder'>
  timers?: CheckTimers
  intervalMs?: number
  checks?: number
}

export interface OrderPayment {
  pay(orderNo: string, way: string, run: PaymentRun): void
  // Forgets the payment under way: nothing it still learns is told (another order was opened).
  stop(): void
  // The window regained focus: while confirming, the order is checked at once.
  focus(): void
}

export function createOrderPayment(deps: OrderPaymentDeps): OrderPayment {
  let series = 0
  let current: { orderNo: string; way: string; run: PaymentRun } | null = null

  const loop = createCheckLoop({
    check: () => (current ? deps.api.status(current.orderNo, current.way, { quiet: true }) : Promise.resolve(false)),
    onPaid: () => afterLostReply(series, { kind: 'paid' }),
    onUnpaid: () => afterLostReply(series, { kind: 'unpaid' }),
    onChange: (state) => {
      if (!state.polling && state.timedOut) afterLostReply(series, { kind: 'unconfirmed' })
    },
    timers: deps.timers,
    intervalMs: deps.intervalMs,
    checks: deps.checks,
  })

  function tell(mine: number, step: PaymentStep): void {
    if (mine === series) current?.run.onStep(step)
  }

  function afterLostReply(mine: number, step: PaymentStep): void {
    const payment = current
    if (mine !== series || !payment) return
    payment.run.onStep(step)
    deps.api.readOrder(payment.orderNo).then(
      (order) => {
        if (mine === series) payment.run.onOrder?.(order)
      },
      () => undefined, // the balance shown stays; the outcome has been told
    )
  }

  function replyLost(mine: number): void {
    const payment = current
    if (!payment) return
    deps.api.status(payment.orderNo, payment.way, { quiet: true }).then(
      (paid) => afterLostReply(mine, { kind: paid ? 'paid' : 'unpaid' }),
      () => {
        if (mine !== series) return
        tell(mine, { kind: 'confirming' })
        loop.start()
      },
    )
  }

  return {
    pay(orderNo, way, run) {
      loop.stop()
      series += 1
      const mine = series
      current = { orderNo, way, run }
      deps.api.pay(orderNo, way, { quiet: true }).then(
        (reply) => tell(mine, Number(reply?.paid) === 1 ? { kind: 'paid' } : { kind: 'answered', reply: reply ?? {} }),
        (error: unknown) => {
          if (mine !== series) return
          if (outcomeUnknown(error)) replyLost(mine)
          else tell(mine, { kind: 'refused', error })
        },
      )
    },
    stop() {
      series += 1
      current = null
      loop.stop()
    },
    focus() {
      loop.focusCheck()
    },
  }
}
