// The main hall's balance payment without Vue: reading the order and paying it from the balance. Every
// opening gets a number and replies of an earlier one are dropped; "paid" is reported once per opening.
// A pay request still out when the user closes the dialog has charged the account if it answers "paid",
// so that answer is still reported, unless another order has been opened since.
import type { CashierApi, CashierOrder } from '@/cashier'

export interface BalancePayState {
  loading: boolean
  paying: boolean
  order: CashierOrder | null
}

export type BalancePayNotice = 'goAppPay' | 'balanceNotEnough' | 'paySuccess'

export interface BalancePayDeps {
  api: Pick<CashierApi, 'readOrder' | 'pay'>
  notify: (kind: 'warning' | 'success', key: BalancePayNotice) => void
  onClose: () => void // the dialog is to close (update:visible false)
  onPaid: () => void
}

export function initialBalancePayState(): BalancePayState {
  return { loading: false, paying: false, order: null }
}

export interface BalancePay {
  readonly state: BalancePayState
  open(orderNo: string): void
  hide(): void // the dialog became invisible
  close(): void // the user closed it
  choose(type: string): void
}

function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason ?? '')
}

export function createBalancePay(deps: BalancePayDeps, state: BalancePayState = initialBalancePayState()): BalancePay {
  let opening = 0
  let generation = 0 // orders opened; closing does not change it
  let visible = false
  let orderNo = ''
  let reported = false

  function leave(): void {
    visible = false
    opening += 1
    state.paying = false
  }

  function report(mine: number, mineGeneration: number): void {
    if (reported || mineGeneration !== generation) return
    reported = true
    deps.notify('success', 'paySuccess')
    if (visible && mine === opening) {
      leave()
      deps.onClose()
    }
    deps.onPaid()
  }

  return {
    state,
    open(number) {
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
        () => {
          if (mine !== opening) return
          state.loading = false
          leave()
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
        deps.notify('warning', 'goAppPay')
        return
      }
      if (!visible || state.paying || !state.order) return
      const mine = opening
      const mineGeneration = generation
      state.paying = true
      deps.api.pay(orderNo, 'balance', { quiet: true }).then(
        (reply) => {
          if (mine === opening) state.paying = false
          if (Number(reply?.paid) === 1) report(mine, mineGeneration)
        },
        (reason) => {
          if (mine !== opening) return
          state.paying = false
          if (messageOf(reason).includes('余额')) deps.notify('warning', 'balanceNotEnough')
        },
      )
    },
  }
}
