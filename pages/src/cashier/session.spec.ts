import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { CashierApi, CashierOrder, PayReply } from './cashier-api'
import { createCashierSession } from './session'
import { deferred } from '@/shell/deferred'
import { CloudError } from '@/cloud/api'

const order = (ways: string[]): CashierOrder => ({
  title: '素材购买',
  amount: 9.9,
  balance: 20,
  payWays: ways.map((type) => ({ type, name: type })),
})

function setup() {
  const orders: Array<ReturnType<typeof deferred<CashierOrder>>> = []
  const pays: Array<{ channel: string; reply: ReturnType<typeof deferred<PayReply>> }> = []
  const statuses: Array<ReturnType<typeof deferred<boolean>>> = []
  const api: CashierApi = {
    readOrder: vi.fn(() => {
      const d = deferred<CashierOrder>()
      orders.push(d)
      return d.promise
    }),
    pay: vi.fn((_orderNo: string, channel: string) => {
      const d = deferred<PayReply>()
      pays.push({ channel, reply: d })
      return d.promise
    }),
    status: vi.fn(() => {
      const d = deferred<boolean>()
      statuses.push(d)
      return d.promise
    }),
  }
  const events = { closed: 0, succeeded: 0, errors: [] as string[], warnings: [] as string[], successes: [] as string[] }
  const session = createCashierSession({
    api,
    notify: {
      error: (text) => events.errors.push(text),
      warning: (text) => events.warnings.push(text),
      success: (text) => events.successes.push(text),
    },
    text: (key) =>
      ({
        orderFailed: '获取订单信息失败',
        balanceIncomplete: '余额支付未完成',
        noQr: '未获取到支付二维码，请重试',
        paySuccess: '支付成功',
        confirming: '支付结果确认中…',
        unconfirmed: '支付结果确认中，若已付款请稍后刷新查看',
      })[key],
    onClose: () => (events.closed += 1),
    onSuccess: () => (events.succeeded += 1),
  })
  return { api, session, orders, pays, statuses, events }
}

const settle = () => vi.advanceTimersByTimeAsync(0)

describe('cashier session', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('asks for the QR code at once when the first way is alipay, then polls', async () => {
    const { session, orders, pays } = setup()
    session.open('A1')
    expect(session.state.loading).toBe(true)
    orders[0].resolve(order(['alipay', 'balance']))
    await settle()
    expect(pays.map((p) => p.channel)).toEqual(['alipay'])
    pays[0].reply.resolve({ paid: 0, qrCode: 'qr-text' })
    await settle()
    expect(session.state).toMatchObject({ qrText: 'qr-text', polling: true, left: 10, paying: false })
  })

  it.each([
    ['balance first, not paid', ['balance'], { paid: 0 }, ['余额支付未完成'], false],
    ['QR way without a code', ['wechat'], { paid: 0, qrCode: '' }, ['未获取到支付二维码，请重试'], false],
    ['already paid', ['balance'], { paid: 1 }, [], true],
  ])('%s', async (_name, ways, reply, errors, paid) => {
    const { session, orders, pays, events, api } = setup()
    session.open('A1')
    orders[0].resolve(order(ways))
    await settle()
    session.pay()
    session.pay() // one pay request at a time
    expect(pays).toHaveLength(1)
    pays[0].reply.resolve(reply)
    await settle()
    expect(events.errors).toEqual(errors)
    expect(events.succeeded).toBe(paid ? 1 : 0)
    expect(events.successes).toEqual(paid ? ['支付成功'] : [])
    expect(session.state.polling).toBe(false)
    expect(api.status).not.toHaveBeenCalled()
  })

  it('an order with no ways selects none and never pays', async () => {
    const { session, orders, pays } = setup()
    session.open('A1')
    orders[0].resolve(order([]))
    await settle()
    session.pay()
    expect(session.state.way).toBe('')
    expect(pays).toHaveLength(0)
  })

  it.each([
    ['a failure without text', new Error(''), ['获取订单信息失败']],
    ["the runtime's own words", new Error('timeout of 15000ms exceeded'), ['获取订单信息失败']],
    ["the client's text for a 502", new CloudError('服务暂时不可用，请稍后重试', { status: 502, kind: 'server' }), ['服务暂时不可用，请稍后重试']],
    ["the cloud's own text", new CloudError('订单不存在', { code: 404, kind: 'refused' }), ['订单不存在']],
    ['a lost sign-in the client already told', new CloudError('登录过期，请重新登录', { code: 401, told: true }), []],
  ])('a failed order read tells it in the user\'s words and closes: %s', async (_name, failure, errors) => {
    const { session, orders, events } = setup()
    session.open('A1')
    orders[0].reject(failure)
    await settle()
    expect(events.errors).toEqual(errors)
    expect(events.closed).toBe(1)
  })

  // A pay reply that is lost may have taken the money: the order's state decides what is told, the
  // dialog stays busy until then, and the balance shown is read again.
  it.each<[string, string[], Error, Array<boolean | Error>, { errors: string[]; warnings: string[]; succeeded: number; balance?: number }]>([
    ['balance, time-out, the cloud took it', ['balance'], new CloudError('请求超时，请稍后重试', { kind: 'timeout' }), [true], { errors: [], warnings: [], succeeded: 1 }],
    ['balance, 502, nothing taken', ['balance'], new CloudError('服务暂时不可用，请稍后重试', { kind: 'server', status: 502 }), [false], { errors: ['余额支付未完成'], warnings: [], succeeded: 0, balance: 20 }],
    [
      'balance, dropped, the state read fails once, then paid',
      ['balance'],
      new CloudError('网络请求错误', { kind: 'network' }),
      [new CloudError('网络请求错误', { kind: 'network' }), true],
      { errors: [], warnings: ['支付结果确认中…'], succeeded: 1 },
    ],
    ['QR, 502, not paid', ['alipay'], new CloudError('服务暂时不可用，请稍后重试', { kind: 'server', status: 502 }), [false], { errors: ['未获取到支付二维码，请重试'], warnings: [], succeeded: 0, balance: 20 }],
    ['balance, refused by the cloud: no state asked for', ['balance'], new CloudError('余额不足，请充值后再试', { code: 400, kind: 'refused' }), [], { errors: ['余额不足，请充值后再试'], warnings: [], succeeded: 0 }],
  ])('a pay reply lost or refused: %s', async (_name, ways, failure, checks, expected) => {
    const { session, orders, pays, statuses, events, api } = setup()
    session.open('A1')
    orders[0].resolve(order(ways))
    await settle()
    if (ways[0] !== 'alipay') session.pay()
    pays[0].reply.reject(failure)
    await settle()
    for (const check of checks) {
      // Busy until the outcome is known: no second payment, no other way.
      expect(session.state.paying).toBe(true)
      session.pay()
      session.choose('wechat')
      expect(pays).toHaveLength(1)
      expect(session.state.way).toBe(ways[0])
      await vi.advanceTimersByTimeAsync(statuses.length ? 3000 : 0)
      const answer = statuses[statuses.length - 1]
      if (check instanceof Error) answer.reject(check)
      else answer.resolve(check)
      await settle()
    }
    expect(api.status).toHaveBeenCalledTimes(checks.length)
    expect(events.errors).toEqual(expected.errors)
    expect(events.warnings).toEqual(expected.warnings)
    expect(events.succeeded).toBe(expected.succeeded)
    expect(events.successes).toEqual(expected.succeeded ? ['支付成功'] : [])
    if (expected.balance !== undefined) {
      // The order read again: the balance shown is the cloud's.
      expect(orders).toHaveLength(2)
      orders[1].resolve({ ...order(ways), balance: 11 })
      await settle()
      expect(session.state.order?.balance).toBe(11)
      expect(session.state.paying).toBe(false)
    }
  })

  it('a pay reply lost while the cloud cannot say either ends in "confirming" and frees the button', async () => {
    const { session, orders, pays, statuses, events } = setup()
    session.open('A1')
    orders[0].resolve(order(['balance']))
    await settle()
    session.pay()
    pays[0].reply.reject(new CloudError('请求超时，请稍后重试', { kind: 'timeout' }))
    await settle()
    statuses[0].reject(new CloudError('网络请求错误', { kind: 'network' }))
    await settle()
    expect(session.state.confirming).toBe(true)
    for (let i = 1; i <= 10; i++) {
      await vi.advanceTimersByTimeAsync(3000)
      statuses[i].reject(new CloudError('网络请求错误', { kind: 'network' }))
      await settle()
    }
    expect(events.warnings).toEqual(['支付结果确认中…', '支付结果确认中，若已付款请稍后刷新查看'])
    expect(session.state).toMatchObject({ confirming: false, unconfirmed: true, paying: false })
    expect(events.errors).toEqual([])
  })

  it('reports success once when the pay reply and a status check both say paid', async () => {
    const { session, orders, pays, statuses, events } = setup()
    session.open('A1')
    orders[0].resolve(order(['alipay']))
    await settle()
    pays[0].reply.resolve({ qrCode: 'qr' })
    await settle()
    await vi.advanceTimersByTimeAsync(3000)
    session.focus() // skipped: a check is out
    expect(statuses).toHaveLength(1)
    statuses[0].resolve(true)
    await settle()
    expect(events.succeeded).toBe(1)
    expect(events.closed).toBe(1)
    await vi.advanceTimersByTimeAsync(30_000)
    expect(events.succeeded).toBe(1)
  })

  it('drops replies of an earlier opening and of a hidden dialog', async () => {
    const { session, orders, pays, events } = setup()
    session.open('OLD')
    session.open('NEW')
    orders[0].resolve(order(['balance']))
    await settle()
    expect(session.state.order).toBeNull()
    orders[1].resolve(order(['balance']))
    await settle()
    session.pay()
    session.hide()
    // The hidden dialog shows nothing of an unpaid answer (a paid one is still reported, below).
    pays[0].reply.resolve({ paid: 0 })
    await settle()
    expect(events.succeeded).toBe(0)
    expect(events.errors).toEqual([])
    session.open('THIRD')
    session.hide()
    orders[2].resolve(order(['alipay']))
    await settle()
    expect(session.state.order).toBeNull()
    expect(pays).toHaveLength(1)
  })

  it.each([
    ['a paid answer succeeds', { paid: 1 }, [], 1],
    ['an unpaid balance answer keeps the dialog open', { paid: 0 }, ['余额支付未完成'], 0],
  ])('no way can be chosen while a pay request is out: %s', async (_name, reply, errors, succeeded) => {
    const { session, orders, pays, events } = setup()
    session.open('A1')
    orders[0].resolve(order(['balance', 'alipay']))
    await settle()
    session.pay()
    session.choose('alipay')
    expect(session.state.way).toBe('balance')
    pays[0].reply.resolve(reply)
    await settle()
    expect(events.errors).toEqual(errors)
    expect(events.succeeded).toBe(succeeded)
    expect(events.successes).toEqual(succeeded ? ['支付成功'] : [])
    expect(session.state.paying).toBe(false)
  })

  it.each([
    ['closed, then paid', 'close', false, { paid: 1 }, 1],
    ['hidden, then paid', 'hide', false, { paid: 1 }, 1],
    ['closed, then not paid', 'close', false, { paid: 0 }, 0],
    ['closed and another order opened, then paid', 'close', true, { paid: 1 }, 0],
  ] as const)('a pay request out when the dialog goes: %s', async (_name, how, reopen, reply, succeeded) => {
    const { session, orders, pays, events } = setup()
    session.open('A1')
    orders[0].resolve(order(['balance']))
    await settle()
    session.pay()
    session[how]()
    if (reopen) session.open('A2')
    pays[0].reply.resolve(reply)
    await settle()
    expect(events.succeeded).toBe(succeeded)
    expect(events.successes).toEqual(succeeded ? ['支付成功'] : [])
    expect(events.errors).toEqual([])
    expect(events.closed).toBe(how === 'close' ? 1 : 0)
  })

  it.each(['close', 'hide'] as const)('%s after polling started leaves no timer and sends no further check', async (how) => {
    const { session, orders, pays, api } = setup()
    session.open('A1')
    orders[0].resolve(order(['alipay']))
    await settle()
    pays[0].reply.resolve({ qrCode: 'qr' })
    await settle()
    expect(session.state.polling).toBe(true)
    session[how]()
    expect(vi.getTimerCount()).toBe(0)
    await vi.advanceTimersByTimeAsync(60_000)
    session.focus()
    expect(api.status).not.toHaveBeenCalled()
    expect(session.state.polling).toBe(false)
  })

  it('refreshing the QR after the checks ran out starts a new series', async () => {
    const { session, orders, pays, statuses } = setup()
    session.open('A1')
    orders[0].resolve(order(['alipay']))
    await settle()
    pays[0].reply.resolve({ qrCode: 'qr1' })
    await settle()
    for (let i = 0; i < 10; i++) {
      await vi.advanceTimersByTimeAsync(3000)
      statuses[i].resolve(false)
      await settle()
    }
    expect(session.state).toMatchObject({ polling: false, timedOut: true, qrText: 'qr1' })
    session.pay()
    pays[1].reply.resolve({ qrCode: 'qr2' })
    await settle()
    expect(session.state).toMatchObject({ polling: true, timedOut: false, left: 10, qrText: 'qr2' })
  })
})
