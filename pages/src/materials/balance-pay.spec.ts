import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { CashierOrder, PayReply } from '@/cashier'
import { CloudError } from '@/cloud/api'
import { createBalancePay, type BalancePayText } from './balance-pay'
import { deferred } from '@/shell/deferred'

// The cashier's public module carries its dialog, whose toasts would load the kit's styles.
vi.mock('@/shell/toast', () => ({ toast: {} }))

const order: CashierOrder = { title: '素材购买', amount: 9.9, balance: 5, payWays: [{ type: 'balance', name: '余额' }, { type: 'wechat', name: '微信' }] }
const settle = () => vi.advanceTimersByTimeAsync(0)
const refusal = (text: string) => new CloudError(text, { code: 400, kind: 'refused' })

function setup(options: { readOrder?: () => Promise<CashierOrder>; checks?: Array<boolean | Error> } = {}) {
  const pays: Array<ReturnType<typeof deferred<PayReply>>> = []
  const checks = [...(options.checks ?? [])]
  const events = { notices: [] as string[], closed: 0, paid: 0 }
  const api = {
    readOrder: vi.fn(options.readOrder ?? (async () => order)),
    pay: vi.fn(() => {
      const d = deferred<PayReply>()
      pays.push(d)
      return d.promise
    }),
    status: vi.fn(async () => {
      const next = checks.shift() ?? new CloudError('网络请求错误', { kind: 'network' })
      if (next instanceof Error) throw next
      return next
    }),
  }
  const pay = createBalancePay({
    api,
    notify: (kind, text) => events.notices.push(`${kind}:${text}`),
    text: (key: BalancePayText) => key,
    onClose: () => (events.closed += 1),
    onPaid: () => (events.paid += 1),
  })
  return { pay, pays, events, api }
}

type Step = 'close' | 'reopen'

describe('the hall balance payment', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it.each<[string, Step[], { ok?: PayReply; fail?: Error }, string[], number, number]>([
    ['a paid answer closes and reports once', [], { ok: { paid: 1 } }, ['success:paySuccess'], 1, 1],
    ['a shortfall the server words with 余额', [], { fail: refusal('账户余额不足') }, ['warning:balanceNotEnough'], 0, 0],
    ["another refusal is told in the cloud's words", [], { fail: refusal('订单已关闭') }, ['warning:订单已关闭'], 0, 0],
    ['an answer without paid is told', [], { ok: { paid: 0 } }, ['error:balanceIncomplete'], 0, 0],
    ['closed while the request runs, then paid', ['close'], { ok: { paid: 1 } }, ['success:paySuccess'], 1, 1],
    ['closed while the request runs, then refused', ['close'], { fail: refusal('账户余额不足') }, [], 1, 0],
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

  // The money may be gone when the reply is lost: the order's state decides, without a second press.
  it.each<[string, Error, Array<boolean | Error>, string[], number]>([
    ['time-out while the cloud took the money', new CloudError('请求超时，请稍后重试', { kind: 'timeout' }), [true], ['success:paySuccess'], 1],
    ['502, nothing taken', new CloudError('服务暂时不可用，请稍后重试', { kind: 'server', status: 502 }), [false], ['error:balanceIncomplete'], 0],
    ['dropped, the cloud answers on the second check', new CloudError('网络请求错误', { kind: 'network' }), [new CloudError('网络请求错误', { kind: 'network' }), true], ['warning:confirming', 'success:paySuccess'], 1],
    ['time-out and the cloud never answers', new CloudError('请求超时，请稍后重试', { kind: 'timeout' }), [], ['warning:confirming', 'warning:unconfirmed'], 0],
  ])('a lost pay reply: %s', async (_name, failure, checks, notices, paid) => {
    const { pay, pays, events, api } = setup({ checks })
    pay.open('M1')
    await settle()
    pay.choose('balance')
    pays[0].reject(failure)
    await vi.advanceTimersByTimeAsync(60_000)
    expect(events.notices).toEqual(notices)
    expect(events.paid).toBe(paid)
    expect(events.closed).toBe(paid)
    // The order is read again after the outcome, for the balance as it now is.
    expect(api.readOrder).toHaveBeenCalledTimes(2)
    expect(pay.state.paying).toBe(false)
  })

  it('while the outcome is being confirmed, a second press pays nothing', async () => {
    const { pay, pays } = setup({ checks: [new CloudError('网络请求错误', { kind: 'network' })] })
    pay.open('M1')
    await settle()
    pay.choose('balance')
    pays[0].reject(new CloudError('请求超时，请稍后重试', { kind: 'timeout' }))
    await settle()
    expect(pay.state).toMatchObject({ confirming: true, paying: true })
    pay.choose('balance')
    expect(pays).toHaveLength(1)
  })

  it('shows the balance read again after a lost reply found the order unpaid', async () => {
    let balance = 200
    const { pay, pays } = setup({ readOrder: async () => ({ ...order, balance }), checks: [false] })
    pay.open('M1')
    await settle()
    pay.choose('balance')
    balance = 150 // spent elsewhere meanwhile
    pays[0].reject(new CloudError('服务暂时不可用，请稍后重试', { kind: 'server', status: 502 }))
    await settle()
    expect(pay.state.order?.balance).toBe(150)
  })

  it.each([
    ['the runtime\'s own words', new Error('timeout of 15000ms exceeded'), ['error:orderFailed']],
    ["the client's text", new CloudError('服务暂时不可用，请稍后重试', { kind: 'server', status: 502 }), ['error:服务暂时不可用，请稍后重试']],
  ])('an order read that fails says so and closes: %s', async (_name, failure, notices) => {
    const { pay, events } = setup({ readOrder: () => Promise.reject(failure) })
    pay.open('M1')
    await settle()
    expect(events.notices).toEqual(notices)
    expect(events.closed).toBe(1)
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
