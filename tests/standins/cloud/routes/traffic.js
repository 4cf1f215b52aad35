// Relay traffic and push channels: the user centre's summary, the package offers and both purchases.
// A purchase is an order of the cashier; paying it adds the package or the channels. Amounts are in fen,
// the cashier's in yuan. Expiry times are Unix seconds (0: none).
'use strict'

const { CloudError, idOf, seededArea } = require('../envelope')

const DAY = 24 * 60 * 60

const nowSeconds = () => Math.floor(Date.now() / 1000)

module.exports = function register(cloud) {
  const area = () => seededArea(cloud.state, 'traffic', 'traffic')

  function accountOf(user) {
    const data = area()
    const key = String(user.id)
    if (!data.accounts[key]) {
      data.accounts[key] = { packages: [], usedBytes: 0, pushChannelTotal: 0, pushChannelUsed: 0, pushChannelExpireTime: 0 }
    }
    return data.accounts[key]
  }

  // A package counts while it is usable, has bytes left and has not expired.
  const usable = (p) => p.status === 1 && p.remainBytes > 0 && (!p.expireTime || p.expireTime > nowSeconds())

  cloud.api.get('/user/plaza/traffic/summary', ({ user }) => {
    const account = accountOf(user)
    const offer = area().pushChannel
    const channelsLive = !account.pushChannelExpireTime || account.pushChannelExpireTime > nowSeconds()
    const total = channelsLive ? account.pushChannelTotal : 0
    const used = Math.min(account.pushChannelUsed, total)
    return {
      packages: account.packages.map((p) => ({ ...p })),
      totalRemain: account.packages.filter(usable).reduce((sum, p) => sum + p.remainBytes, 0),
      usedBytes: account.usedBytes,
      pushChannelTotal: total,
      pushChannelUsed: used,
      pushChannelRemain: total - used,
      pushChannelExpireTime: channelsLive ? account.pushChannelExpireTime : 0,
      pushChannelPriceMonth: offer.priceMonth,
      pushChannelMaxCount: offer.maxCount,
      pushChannelMaxMonths: offer.maxMonths,
    }
  })

  cloud.api.get('/user/plaza/traffic/packages', () => ({ list: area().offers.map((o) => ({ ...o })) }))

  cloud.api.post('/user/plaza/traffic/packages/{id}/buy', ({ params, user }) => {
    const id = idOf(params.id, '流量包')
    const offer = area().offers.find((o) => o.id === id)
    if (!offer) throw new CloudError(404, '流量包不存在')
    const order = cloud.cashier.createOrder({
      userId: user.id,
      title: `购买流量包：${offer.name}`,
      amount: offer.price / 100,
      onPaid: () => {
        const data = area()
        accountOf(user).packages.push({
          id: data.nextPackageId++,
          packageName: offer.name,
          totalBytes: offer.bytes,
          remainBytes: offer.bytes,
          status: 1,
          expireTime: offer.validDays > 0 ? nowSeconds() + offer.validDays * DAY : 0,
        })
      },
    })
    return { cashierOrderNo: order.orderNo }
  })

  cloud.api.post('/user/plaza/push-channel/buy', ({ body, user }) => {
    const offer = area().pushChannel
    const count = Number(body && body.count)
    const months = Number(body && body.months)
    if (!(offer.priceMonth > 0)) throw new CloudError(400, '推流通道暂未开放购买')
    if (!Number.isInteger(count) || count < 1 || count > offer.maxCount) throw new CloudError(400, '购买数量无效')
    if (!Number.isInteger(months) || months < 1 || months > offer.maxMonths) throw new CloudError(400, '购买时长无效')
    const order = cloud.cashier.createOrder({
      userId: user.id,
      title: `购买推流通道：${count} 个 × ${months} 个月`,
      amount: (offer.priceMonth * count * months) / 100,
      onPaid: () => {
        const account = accountOf(user)
        const from = Math.max(account.pushChannelExpireTime || 0, nowSeconds())
        account.pushChannelTotal += count
        account.pushChannelExpireTime = from + months * 30 * DAY
      },
    })
    return { cashierOrderNo: order.orderNo }
  })

  // {price?, maxCount?, maxMonths?}: the push-channel offer of the next summaries.
  cloud.control('traffic-push-channel', (body) => {
    const offer = area().pushChannel
    for (const [key, field] of [['price', 'priceMonth'], ['maxCount', 'maxCount'], ['maxMonths', 'maxMonths']]) {
      if (body && Number.isFinite(Number(body[key])) && body[key] !== undefined) offer[field] = Number(body[key])
    }
    return { ...offer }
  })
}
