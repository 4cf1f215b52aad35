import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { CloudError } from '@/cloud/api'
import type { CashierOrder, PayReply } from './cashier-api'
import { createOrderPayment, type PaymentStep } from './payment'

const order = (balance: number): CashierOrder => ({ title: '素材购买', amount: 88, balance, payWays: [{ type: 'balance', name: '余额' }] })

const lost = {
  timeout: () => new CloudError('请求超时，请稍后重试', { kind: 'timeout' }),
  server: () => new CloudError('服务暂时不可用，请稍后重试', { kind: 'server', status: 502 }),
  dropped: () => new CloudError('网络请求错误', { kind: 'network' }),
  malformed: () => new CloudError('网络请求错误', { kind: 'malformed' }),
}

// One status answer per check: true / false as the cloud says, 'fail' for a check that fails too.
type Check = boolean | 'fail'

function setup(pay: () => Promise<PayReply>, checks: Check[]) {
  const answers = [...checks]
  const api = {
    pay: vi.fn(pay),
    status: vi.fn(async () => {
      const next = answers.shift() ?? 'fail'
      if (next === 'fail') throw lost.server()
      return next
    }),
    readOrder: vi.fn(async () => order(112)),
  }
  const steps: string[] = []
  const balances: number[] = []
  const payment = createOrderPayment({ api })
  const start = () =>
    payment.pay('CO1', 'balance', {
      onStep: (step: PaymentStep) => steps.push(step.kind),
      onOrder: (read) => balances.push(read.balance),
    })
  return { api, steps, balances, payment, start }
}

describe('a payment and its outcome', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it.each<[string, () => Promise<PayReply>, Check[], string[], number]>([
    ['paid by the reply', async () => ({ paid: 1 }), [], ['paid'], 0],
    ['answered not paid', async () => ({ paid: 0 }), [], ['answered'], 0],
    ['refused by the cloud', () => Promise.reject(new CloudError('余额不足', { code: 1001, kind: 'refused' })), [], ['refused'], 0],
    ['time-out, the cloud took the money', () => Promise.reject(lost.timeout()), [true], ['paid'], 1],
    ['502, the cloud took nothing', () => Promise.reject(lost.server()), [false], ['unpaid'], 1],
    ['dropped connection, then the cloud says paid', () => Promise.reject(lost.dropped()), ['fail', 'fail', true], ['confirming', 'paid'], 3],
    ['unreadable reply, then the cloud says not paid', () => Promise.reject(lost.malformed()), ['fail', false], ['confirming', 'unpaid'], 2],
    ['time-out and the cloud never answers', () => Promise.reject(lost.timeout()), [], ['confirming', 'unconfirmed'], 11],
  ])('%s', async (_name, pay, checks, steps, statusCalls) => {
    const ctx = setup(pay, checks)
    ctx.start()
    await vi.advanceTimersByTimeAsync(60_000)
    expect(ctx.steps).toEqual(steps)
    expect(ctx.api.status).toHaveBeenCalledTimes(statusCalls)
    // Asked quietly: the only messages are the outcome's.
    for (const call of ctx.api.status.mock.calls as unknown[][]) expect(call).toEqual(['CO1', 'balance', { quiet: true }])
    expect(ctx.api.pay).toHaveBeenCalledWith('CO1', 'balance', { quiet: true })
    // After a lost reply's outcome the order is read again, for the balance as it now is.
    const lostReply = statusCalls > 0
    expect(ctx.api.readOrder).toHaveBeenCalledTimes(lostReply ? 1 : 0)
    expect(ctx.balances).toEqual(lostReply ? [112] : [])
  })

  it('a payment forgotten for another order tells nothing of what it still learns', async () => {
    let fail!: (error: unknown) => void
    const ctx = setup(() => new Promise<PayReply>((_resolve, reject) => (fail = reject)), ['fail', true])
    ctx.start()
    ctx.payment.stop()
    fail(lost.timeout())
    await vi.advanceTimersByTimeAsync(60_000)
    expect(ctx.steps).toEqual([])
    expect(ctx.api.status).not.toHaveBeenCalled()
  })

  it('a focus while confirming checks at once', async () => {
    const ctx = setup(() => Promise.reject(lost.timeout()), ['fail', true])
    ctx.start()
    await vi.advanceTimersByTimeAsync(0)
    expect(ctx.steps).toEqual(['confirming'])
    ctx.payment.focus()
    await vi.advanceTimersByTimeAsync(0)
    expect(ctx.steps).toEqual(['confirming', 'paid'])
  })
})
