// The cashier dialog's behaviour without Vue: reading the order, choosing a way, paying and watching the
// order until it is paid. Every opening gets a number; replies that belong to an earlier opening, or
// that come while the dialog is hidden, are dropped, and success is reported at most once per opening
// (a pay reply and a status check may both say "paid", which would otherwise deliver the product twice).
// One exception: a pay request still out when the dialog closes has charged the account if it answers
// "paid", so that answer is still reported, as long as no other order has been opened since. A pay
// request whose reply is lost goes through the one payment rule of `payment.ts`.
import { toldByClient, userText } from '@/cloud/api'
import type { CashierApi, CashierOrder } from './cashier-api'
import { createCheckLoop, type CheckLoopOptions, type CheckTimers } from './check-loop'
import { createOrderPayment, type PaymentStep } from './payment'

export interface CashierState {
  loading: boolean
  paying: boolean
  order: CashierOrder | null
  way: string // the selected way's type, "" for none
  qrText: string
  polling: boolean
  left: number
  timedOut: boolean
  confirming: boolean // a pay reply was lost and the order's state is being asked for
  unconfirmed: boolean // those checks ran out without an answer
}

export interface CashierDeps {
  api: CashierApi
  notify: { error(text: string): void; warning(text: string): void; success(text: string): void }
  text: (key: 'orderFailed' | 'balanceIncomplete' | 'noQr' | 'paySuccess' | 'confirming' | 'unconfirmed') => string
  onClose: () => void // the dialog is to close (update:visible false)
  onSuccess: () => void
  timers?: CheckTimers
  intervalMs?: number
}

export function initialCashierState(): CashierState {
  return {
    loading: false,
    paying: false,
    order: null,
    way: '',
    qrText: '',
    polling: false,
    left: 10,
    timedOut: false,
    confirming: false,
    unconfirmed: false,
  }
}

export interface CashierSession {
  readonly state: CashierState
  open(orderNo: string): void
  hide(): void // the dialog became invisible: stop everything, drop late replies
  close(): void // the user closed it
  choose(type: string): void
  pay(): void
  focus(): void
}

// `state` may be a reactive object handed in by the component; every change goes through it.
export function createCashierSession(deps: CashierDeps, state: CashierState = initialCashierState()): CashierSession {
  let opening = 0
  let generation = 0 // counts orders opened; a close or hide does not change it
  let visible = false
  let orderNo = ''
  let succeeded = false

  const loopOptions: CheckLoopOptions = {
    check: () => deps.api.status(orderNo, state.way || 'alipay'),
    onPaid: () => succeed(opening),
    onChange: (loop) => {
      state.polling = loop.polling
      state.left = loop.left
      state.timedOut = loop.timedOut
    },
    timers: deps.timers,
    intervalMs: deps.intervalMs,
  }
  const loop = createCheckLoop(loopOptions)
  const payment = createOrderPayment({ api: deps.api, timers: deps.timers, intervalMs: deps.intervalMs })

  const current = (mine: number) => visible && mine === opening

  function succeed(mine: number): void {
    if (!current(mine) || succeeded) return
    succeeded = true
    loop.stop()
    deps.notify.success(deps.text('paySuccess'))
    visible = false
    opening += 1
    deps.onClose()
    deps.onSuccess()
  }

  // A paid answer that comes after the user closed the dialog: the money is gone, so the buying page
  // still gets its success (and the user the toast); nothing else of the closed dialog is shown.
  function succeedAfterClose(mine: number): void {
    if (mine !== generation || succeeded) return
    succeeded = true
    deps.notify.success(deps.text('paySuccess'))
    deps.onSuccess()
  }

  function pay(): void {
    if (!visible || !state.way || state.paying || state.polling) return
    const mine = opening
    const mineGeneration = generation
    const way = state.way
    state.paying = true
    state.timedOut = false
    state.unconfirmed = false
    // The text for a payment that did not go through: the balance was not taken, or no QR code came.
    const notPaid = () => deps.text(way === 'balance' ? 'balanceIncomplete' : 'noQr')
    const onStep = (step: PaymentStep) => {
      if (!current(mine)) {
        if (step.kind === 'paid') succeedAfterClose(mineGeneration)
        return
      }
      // The request is out (and while confirming, its outcome unknown) until the last step: no way can be
      // chosen and nothing paid again meanwhile, so the answer is the selected way's.
      state.confirming = step.kind === 'confirming'
      if (step.kind === 'confirming') {
        deps.notify.warning(deps.text('confirming'))
        return
      }
      state.paying = false
      switch (step.kind) {
        case 'paid':
          succeed(mine)
          return
        case 'unpaid':
          deps.notify.error(notPaid())
          return
        case 'unconfirmed':
          state.unconfirmed = true
          deps.notify.warning(deps.text('unconfirmed'))
          return
        case 'refused':
          if (!toldByClient(step.error)) deps.notify.error(userText(step.error, notPaid()))
          return
        case 'answered':
          if (way === 'balance') {
            deps.notify.error(deps.text('balanceIncomplete'))
            return
          }
          state.qrText = typeof step.reply.qrCode === 'string' ? step.reply.qrCode : ''
          if (!state.qrText) deps.notify.error(deps.text('noQr'))
          else loop.start()
      }
    }
    payment.pay(orderNo, way, {
      onStep,
      onOrder: (order) => {
        if (!current(mine) || !state.order) return
        state.order = { ...state.order, balance: order.balance }
      },
    })
  }

  return {
    state,
    open(number) {
      loop.stop()
      payment.stop()
      opening += 1
      generation += 1
      visible = true
      succeeded = false
      orderNo = number
      Object.assign(state, initialCashierState(), { loading: true })
      const mine = opening
      deps.api.readOrder(number).then(
        (order) => {
          if (!current(mine)) return
          state.loading = false
          state.order = order
          state.way = order.payWays[0]?.type ?? ''
          if (state.way === 'alipay') pay()
        },
        (reason) => {
          if (!current(mine)) return
          state.loading = false
          if (!toldByClient(reason)) deps.notify.error(userText(reason, deps.text('orderFailed')))
          visible = false
          opening += 1
          deps.onClose()
        },
      )
    },
    hide() {
      visible = false
      opening += 1
      loop.stop()
      // A lost pay reply is still being checked: a paid outcome is reported after the close.
      state.paying = false
      state.confirming = false
    },
    close() {
      if (!visible) return
      visible = false
      opening += 1
      loop.stop()
      // A lost pay reply is still being checked: a paid outcome is reported after the close.
      state.paying = false
      state.confirming = false
      deps.onClose()
    },
    choose(type) {
      // A pay request out belongs to the selected way: its answer (perhaps "paid") must find it selected.
      if (state.polling || state.paying) return
      state.way = type
      state.qrText = ''
      state.timedOut = false
    },
    pay,
    focus() {
      if (!visible) return
      if (state.polling) loop.focusCheck()
      if (state.confirming) payment.focus()
    },
  }
}
