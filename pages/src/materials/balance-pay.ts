// The main hall's balance payment without Vue: reading the order and paying it from the balance. Every
// opening gets a number and replies of an earlier one are dropped; "paid" is reported once per opening.
// A payment still under way when the user closes the dialog has charged the account if it ends "paid",
// so that is still reported, unless another order has been opened since. A pay reply that is lost goes
// through the cashier's one payment rule: the order's state is asked for before anything is told.
import { createOrderPayment, type CashierApi, type CashierOrder, type CheckTimers, type PaymentStep } from '@/cashier'
import { toldByClient, userText } from '@/cloud/api'

export interface BalancePayState {
  loading: boolean
  paying: boolean
  order: CashierOrder | null
  confirming: boolean // a pay reply was lost and the order's state is being asked for
  unconfirmed: boolean // those checks ran out without an answer
}

export type BalancePayText =
  | 'goAppPay'
  | 'balanceNotEnough'
  | 'paySuccess'
  | 'orderFailed'
  | 'balanceIncomplete'
  | 'confirming'
  | 'unconfirmed'

export interface BalancePayDeps {
  api: Pick<CashierApi, 'readOrder' | 'pay' | 'status'>
  notify: (kind: 'warning' | 'success' | 'error', text: string) => void
  text: (key: BalancePayText) => string
  onClose: () => void // the dialog is to close (update:visible false)
  onPaid: () => void
  timers?: CheckTimers
  intervalMs?: number
}

export function initialBalancePayState(): BalancePayState {
  return { loading: false, paying: false, order: null, confirming: false, unconfirmed: false }
}

export interface BalancePay {
  readonly state: BalancePayState
  open(orderNo: string): void
  hide(): void // the dialog became invisible
  close(): void // the user closed it
  choose(type: string): void
  focus(): void
}

export function createBalancePay(deps: BalancePayDeps, state: BalancePayState = initialBalancePayState()): BalancePay {
  let opening = 0
  let generation = 0 // orders opened; closing does not change it
  let visible = false
  let orderNo = ''
  let reported = false
  const payment = createOrderPayment({ api: deps.api, timers: deps.timers, intervalMs: deps.intervalMs })

  function leave(): void {
    visible = false
    opening += 1
    state.paying = false
    state.confirming = false
  }

  function report(mine: number, mineGeneration: number): void {
    if (reported || mineGeneration !== generation) return
    reported = true
    deps.notify('success', deps.text('paySuccess'))
    if (visible && mine === opening) {
      leave()
      deps.onClose()
    }
    deps.onPaid()
  }

  function refused(error: unknown): void {
    if (toldByClient(error)) return
    const text = userText(error, deps.text('balanceIncomplete'))
    // The cloud words a shortfall its own way; the hall answers it with its own advice.
    if (text.includes('余额')) deps.notify('warning', deps.text('balanceNotEnough'))
    else deps.notify('warning', text)
  }

  function pay(): void {
    const mine = opening
    const mineGeneration = generation
    state.paying = true
    state.unconfirmed = false
    const onStep = (step: PaymentStep) => {
      if (step.kind === 'paid') return report(mine, mineGeneration)
      if (mine !== opening) return
      // Busy until the outcome is known: a second press must not pay twice.
      state.confirming = step.kind === 'confirming'
      if (step.kind === 'confirming') return deps.notify('warning', deps.text('confirming'))
      state.paying = false
      if (step.kind === 'unpaid' || step.kind === 'answered') deps.notify('error', deps.text('balanceIncomplete'))
      else if (step.kind === 'unconfirmed') {
        state.unconfirmed = true
        deps.notify('warning', deps.text('unconfirmed'))
      } else refused(step.error)
    }
    payment.pay(orderNo, 'balance', {
      onStep,
      onOrder: (order) => {
        if (mine === opening && state.order) state.order = { ...state.order, balance: order.balance }
      },
    })
  }

  return {
    state,
    open(number) {
      payment.stop()
      opening += 1
      generation += 1
      visible = true
      reported = false
      orderNo = number
      Object.assign(state, initialBalancePayState(), { loading: true })
      const mine = opening
      deps.api.readOrder(number).then(
        (order) => {
          if (mine !== opening) return
          state.order = order
          state.loading = false
        },
        (error: unknown) => {
          if (mine !== opening) return
          state.loading = false
          leave()
          if (!toldByClient(error)) deps.notify('error', userText(error, deps.text('orderFailed')))
          deps.onClose()
        },
      )
    },
    hide() {
      if (visible) leave()
    },
    close() {
      if (!visible) return
      leave()
      deps.onClose()
    },
    choose(type) {
      if (type !== 'balance') {
        deps.notify('warning', deps.text('goAppPay'))
        return
      }
      if (!visible || state.paying || !state.order) return
      pay()
    },
    focus() {
      if (visible && state.confirming) payment.focus()
    },
  }
}
