// The cashier dialog's behaviour without Vue: reading the order, choosing a way, paying and watching the
// order until it is paid. Every opening gets a number; replies that belong to an earlier opening, or
// that come while the dialog is hidden, are dropped, and success is reported at most once per opening
// (a pay reply and a status check may both say "paid", which would otherwise deliver the product twice).
// One exception: a pay request still out when the dialog closes has charged the account if it answers
// "paid", so that answer is still reported, as long as no other order has been opened since.
import type { CashierApi, CashierOrder } from './cashier-api'
import { createCheckLoop, type CheckLoopOptions, type CheckTimers } from './check-loop'

export interface CashierState {
  loading: boolean
  paying: boolean
  order: CashierOrder | null
  way: string // the selected way's type, "" for none
  qrText: string
  polling: boolean
  left: number
  timedOut: boolean
}

export interface CashierDeps {
  api: CashierApi
  notify: { error(text: string): void; success(text: string): void }
  text: (key: 'orderFailed' | 'balanceIncomplete' | 'noQr' | 'paySuccess') => string
  onClose: () => void // the dialog is to close (update:visible false)
  onSuccess: () => void
  timers?: CheckTimers
  intervalMs?: number
}

export function initialCashierState(): CashierState {
  return { loading: false, paying: false, order: null, way: '', qrText: '', polling: false, left: 10, timedOut: false }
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

function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : ''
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
    deps.api.pay(orderNo, way).then(
      (reply) => {
        const paid = Number(reply?.paid) === 1
        if (!current(mine)) {
          if (paid) succeedAfterClose(mineGeneration)
          return
        }
        state.paying = false
        // No way can be chosen while the request is out, so the answer is the selected way's.
        if (paid) {
          succeed(mine)
          return
        }
        if (way === 'balance') {
          deps.notify.error(deps.text('balanceIncomplete'))
          return
        }
        state.qrText = typeof reply?.qrCode === 'string' ? reply.qrCode : ''
        if (!state.qrText) deps.notify.error(deps.text('noQr'))
        else loop.start()
      },
      () => {
        // The client has shown its toast; the dialog stays where it was.
        if (current(mine)) state.paying = false
      },
    )
  }

  return {
    state,
    open(number) {
      loop.stop()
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
          deps.notify.error(messageOf(reason) || deps.text('orderFailed'))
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
      state.paying = false
    },
    close() {
      if (!visible) return
      visible = false
      opening += 1
      loop.stop()
      state.paying = false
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
      if (visible && state.polling) loop.focusCheck()
    },
  }
}
