// The cashier: orders that other areas make for what they sell, read, paid by balance or by QR code and
// watched until paid. `cloud.cashier.createOrder` is how an area sells something; its `onPaid` runs once
// when the order is paid (by balance, or by the control "cashier-paid" that plays the phone's payment).
'use strict'

const { CloudError } = require('../envelope')

const QR_PREFIX = 'https://qr.alipay.standin/pay/'

module.exports = function register(cloud) {
  // Deliveries are code, so they live beside the state rather than in it; a reset leaves them orphaned
  // and harmless.
  const deliveries = new Map()

  function area() {
    cloud.state.cashier = cloud.state.cashier || { balances: {}, orders: {}, nextOrder: 1, ways: [] }
    const cashier = cloud.state.cashier
    cashier.balances = cashier.balances || {}
    cashier.orders = cashier.orders || {}
    cashier.nextOrder = cashier.nextOrder || 1
    return cashier
  }

  const balanceOf = (userId) => Number(area().balances[String(userId)] || 0)

  // {userId, title, amount (yuan), payWays?, onPaid?} → the new order. Ways default to the area's list.
  function createOrder({ userId, title, amount, payWays, onPaid }) {
    const cashier = area()
    const orderNo = `CO${Date.now()}${String(cashier.nextOrder++).padStart(4, '0')}`
    const ways = payWays || cashier.ways || []
    cashier.orders[orderNo] = {
      orderNo,
      userId,
      title,
      amount: Math.round(Number(amount) * 100) / 100,
      payWays: ways.map((w) => ({ type: w.type, name: w.name })),
      paid: false,
      qrCode: `${QR_PREFIX}${orderNo}`,
      paidBy: '',
    }
    if (onPaid) deliveries.set(orderNo, onPaid)
    return cashier.orders[orderNo]
  }

  function complete(order, by) {
    if (order.paid) return
    order.paid = true
    order.paidBy = by
    const deliver = deliveries.get(order.orderNo)
    deliveries.delete(order.orderNo)
    if (deliver) deliver(order)
  }

  function orderFor(orderNo, user) {
    const order = area().orders[String(orderNo || '')]
    if (!order || (user && order.userId !== user.id)) throw new CloudError(404, '订单不存在')
    return order
  }

  cloud.cashier = { createOrder, complete, balanceOf }

  cloud.api.get('/user/pay/cashier/{orderNo}', ({ params, user }) => {
    const order = orderFor(params.orderNo, user)
    return {
      orderNo: order.orderNo,
      title: order.title,
      amount: order.amount,
      balance: balanceOf(user.id),
      payWays: order.payWays,
      payStatus: order.paid ? 1 : 0,
    }
  })

  cloud.api.post('/user/pay/cashier/pay', ({ body, user }) => {
    const order = orderFor(body && body.orderNo, user)
    if (order.paid) return { paid: 1 }
    const channel = String((body && body.channel) || '')
    if (!order.payWays.some((w) => w.type === channel)) throw new CloudError(400, '不支持的支付方式')
    if (channel === 'balance') {
      const balances = area().balances
      const cents = (value) => Math.round(Number(value) * 100)
      const have = cents(balanceOf(user.id))
      if (have < cents(order.amount)) throw new CloudError(400, '余额不足，请充值后再试')
      balances[String(user.id)] = (have - cents(order.amount)) / 100
      complete(order, 'balance')
      return { paid: 1 }
    }
    return { paid: 0, qrCode: order.qrCode }
  })

  cloud.api.post('/user/pay/cashier/status', ({ body, user }) => {
    const order = orderFor(body && body.orderNo, user)
    return { payStatus: order.paid ? 1 : 0 }
  })

  // The phone's payment of a QR order.
  cloud.control('cashier-paid', (body) => {
    const order = area().orders[String((body && body.orderNo) || '')]
    if (!order) throw new CloudError(404, '订单不存在')
    complete(order, 'qr')
    return { orderNo: order.orderNo, paid: true }
  })

  // {userId?, balance}: sets a balance (default user 1001); without a balance it answers the balances.
  cloud.control('cashier-balance', (body) => {
    const balances = area().balances
    if (body && body.balance !== undefined) balances[String(body.userId || 1001)] = Number(body.balance)
    return { balances }
  })

  // {ways}: the pay ways of orders made from now on ([] for none); answers the orders made so far.
  cloud.control('cashier-orders', (body) => {
    if (body && Array.isArray(body.ways)) area().ways = body.ways
    return { orders: Object.values(area().orders), ways: area().ways }
  })

  // {userId?, title, amount, payWays?}: an order of its own, for trying the cashier alone.
  cloud.control('cashier-order', (body) =>
    createOrder({ userId: Number((body && body.userId) || 1001), title: body.title || '测试订单', amount: body.amount || 1, payWays: body.payWays }),
  )
}
