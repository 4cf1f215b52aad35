import { describe, expect, it, vi } from 'vitest'
import type { CashierOrder, PayReply } from '@/cashier'
import { createBalancePay, type BalancePayNotice } from './balance-pay'
import { deferred } from '@/shell/deferred'

const order: CashierOrder = { title: '素材购买', amount: 9.9, balance: 5, payWays: [{ type: 'balance', name: '余额' }, { type: 'wechat', name: '微信' }] }
const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

function setup() {
  const pays: Array<ReturnType<typeof deferred<PayReply>>> = []
  const events = { notices: [] as string[], closed: 0, paid: 0 }
  const pay = createBalancePay({
    api: {
      readOrder: vi.fn(async () => order),
      pay: vi.fn(() => {
        const d = deferred<PayReply>()
        pays.push(d)
        return d.promise
      }),
    },
    notify: (kind: string, key: BalancePayNotice) => events.notices.push(`${kind}:${key}`),
    onClose: () => (events.closed += 1),
    onPaid: () => (events.paid += 1),
  })
  return { pay, pays, events }
}

type Step = 'close' | 'reopen'

describe('the hall balance payment', () => {
  it.each<[string, Step[], { ok?: PayReply; fail?: Error }, string[], number, number]>([
    ['a paid answer closes and reports once', [], { ok: { paid: 1 } }, ['success:paySuccess'], 1, 1],
    ['a shortfall the server words with 余额', [], { fail: new Error('账户余额不足') }, ['warning:balanceNotEnough'], 0, 0],
    ['another refusal is silent', [], { fail: new Error('订单已关闭') }, [], 0, 0],
    ['closed while the request runs, then paid', ['close'], { ok: { paid: 1 } }, ['success:paySuccess'], 1, 1],
    ['closed while the request runs, then refused', ['close'], { fail: new Error('账户余额不足') }, [], 1, 0],
    ['closed and another order opened, then paid', ['close', 'reopen'], { ok: { paid: 1 } }, [], 1, 0],
  ])('%s', async (_name, steps, answer, notices, closed, paid) => {
    const { pay, pays, events } = setup()
    pay.open('M1')
    await settle()
    pay.choose('balance')
    pay.choose('balance') // one payment at a time
    expect(pays).toHaveLength(1)
    for (const step of steps) {
      if (step === 'close') pay.close()
      else pay.open('M2')
    }
    if (answer.ok) pays[0].resolve(answer.ok)
    else pays[0].reject(answer.fail)
    await settle()
    expect(events.notices).toEqual(notices)
    expect(events.closed).toBe(closed)
    expect(events.paid).toBe(paid)
  })

  it('another way only points to the mobile app', async () => {
    const { pay, pays, events } = setup()
    pay.open('M1')
    await settle()
    pay.choose('wechat')
    expect(events.notices).toEqual(['warning:goAppPay'])
    expect(pays).toHaveLength(0)
  })
})
