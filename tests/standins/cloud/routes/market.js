// The material market: categories, the font list, items (free, paid and the user's own, each carrying a
// material document as `content`), purchases through the cashier, and the user's publications with a
// control that reviews them.
'use strict'

const { CloudError } = require('../envelope')

const text = (value) => (value === undefined || value === null ? '' : String(value))

module.exports = function register(cloud) {
  function market() {
    const area = (cloud.state.market = cloud.state.market || {})
    area.items = area.items || []
    area.purchases = area.purchases || {}
    area.categories = area.categories || []
    area.nextId = area.nextId || 600
    return area
  }

  const purchasesOf = (user) => (market().purchases[String(user.id)] = market().purchases[String(user.id)] || [])
  const sportName = (id) => {
    const sport = ((cloud.state.matches && cloud.state.matches.sports) || []).find((s) => s.id === id)
    return sport ? sport.name : ''
  }
  const categoryName = (id) => {
    const category = market().categories.find((c) => c.id === id)
    return category ? category.name : ''
  }

  function itemFor(id) {
    const item = market().items.find((i) => String(i.id) === String(id))
    if (!item) throw new CloudError(404, '素材不存在')
    return item
  }

  function view(item, user) {
    return {
      id: item.id,
      name: item.name,
      thumbnail: item.thumbnail,
      priceType: item.priceType,
      price: item.price,
      isOwner: item.ownerId === user.id ? 1 : 0,
      purchased: purchasesOf(user).includes(item.id) ? 1 : 0,
      authorName: item.authorName,
      categoryId: item.categoryId,
      categoryName: categoryName(item.categoryId),
      sportNames: (item.sportIds || []).map(sportName).filter(Boolean),
      buyCount: item.buyCount || 0,
      useCount: item.useCount || 0,
      mtrType: item.mtrType,
    }
  }

  function page(list, query) {
    const pageNo = Math.max(1, Number(query.page) || 1)
    const size = Math.max(1, Math.min(200, Number(query.size) || 12))
    return { total: list.length, list: list.slice((pageNo - 1) * size, pageNo * size) }
  }

  cloud.api.get('/user/material-market/category/list', () => ({ list: market().categories }))
  cloud.api.get('/user/material-market/font/list', () => ({ list: market().fonts || [] }))

  cloud.api.get('/user/material-market/list', ({ query, user }) => {
    const keyword = text(query.keyword).trim()
    let list = market().items.filter((i) => i.status === 1)
    if (query.categoryId) list = list.filter((i) => String(i.categoryId) === String(query.categoryId))
    if (query.sportId) list = list.filter((i) => (i.sportIds || []).some((s) => String(s) === String(query.sportId)))
    if (keyword) list = list.filter((i) => i.name.includes(keyword) || text(i.authorName).includes(keyword))
    if (query.priceType === 'free' || query.priceType === 'paid') list = list.filter((i) => i.priceType === query.priceType)
    list = list.slice().sort((a, b) => (query.sort === 'hot' ? b.useCount - a.useCount : b.createdAt - a.createdAt))
    const reply = page(list, query)
    return { total: reply.total, list: reply.list.map((i) => view(i, user)) }
  })

  cloud.api.get('/user/material-market/detail/{id}', ({ params, user }) => {
    const item = itemFor(params.id)
    item.viewCount = (item.viewCount || 0) + 1
    return { ...view(item, user), description: item.description, viewCount: item.viewCount }
  })

  cloud.api.post('/user/material-market/use/{id}', ({ params, user }) => {
    const item = itemFor(params.id)
    const mine = item.ownerId === user.id
    if (item.priceType !== 'free' && !mine && !purchasesOf(user).includes(item.id)) throw new CloudError(403, '请先购买该素材')
    item.useCount = (item.useCount || 0) + 1
    return { content: item.content, name: item.name, mtrType: item.mtrType, sourceId: item.id }
  })

  cloud.api.post('/user/material-market/buy/{id}', ({ params, user }) => {
    const item = itemFor(params.id)
    if (item.priceType === 'free' || item.ownerId === user.id || purchasesOf(user).includes(item.id)) return { purchased: 1 }
    const order = cloud.cashier.createOrder({
      userId: user.id,
      title: `素材购买：${item.name}`,
      amount: item.price,
      onPaid: () => {
        const bought = purchasesOf(user)
        if (!bought.includes(item.id)) bought.push(item.id)
        item.buyCount = (item.buyCount || 0) + 1
      },
    })
    return { purchased: 0, orderNo: order.orderNo }
  })

  cloud.api.get('/user/material-market/purchased/list', ({ query, user }) => {
    const reply = page(purchasesOf(user), query)
    return { total: reply.total, list: reply.list.map((materialId) => ({ materialId })) }
  })

  const minePublication = (id, user) => {
    const item = itemFor(id)
    if (item.ownerId !== user.id) throw new CloudError(403, '无权操作该素材')
    return item
  }

  cloud.api.get('/user/material-market/my/list', ({ query, user }) => {
    const status = Number(query.status ?? -1)
    let list = market().items.filter((i) => i.ownerId === user.id)
    if (status >= 0) list = list.filter((i) => i.status === status)
    list = list.slice().sort((a, b) => b.createdAt - a.createdAt)
    const reply = page(list, query)
    return {
      total: reply.total,
      list: reply.list.map((i) => ({
        id: i.id,
        name: i.name,
        thumbnail: i.thumbnail,
        priceType: i.priceType,
        price: i.price,
        status: i.status,
        pendingStatus: i.pendingStatus || 0,
        rejectReason: i.rejectReason || '',
        buyCount: i.buyCount || 0,
        useCount: i.useCount || 0,
        mtrType: i.mtrType,
      })),
    }
  })

  cloud.api.get('/user/material-market/my/detail/{id}', ({ params, user }) => {
    const i = minePublication(params.id, user)
    return {
      id: i.id,
      name: i.name,
      categoryId: i.categoryId,
      sportIds: i.sportIds || [],
      priceType: i.priceType,
      price: i.price,
      description: i.description,
      content: i.content,
      pendingContent: i.pendingContent || '',
      thumbnail: i.thumbnail,
    }
  })

  function checkedBody(body) {
    const b = body || {}
    if (!text(b.name).trim()) throw new CloudError(400, '请填写素材名称')
    if (!market().categories.some((c) => c.id === Number(b.categoryId))) throw new CloudError(400, '请选择分类')
    try {
      JSON.parse(text(b.content))
    } catch {
      throw new CloudError(400, '素材内容无效')
    }
    const paid = b.priceType === 'paid'
    if (paid && !(Number(b.price) >= 1 && Number(b.price) <= 10000)) throw new CloudError(400, '付费素材价格必须大于等于1元')
    return {
      name: text(b.name).trim(),
      categoryId: Number(b.categoryId),
      sportIds: Array.isArray(b.sportIds) ? b.sportIds.map(Number) : [],
      mtrType: b.mtrType === 'score_bar' ? 'score_bar' : 'other',
      content: text(b.content),
      thumbnail: text(b.thumbnail),
      description: text(b.description).slice(0, 200),
      priceType: paid ? 'paid' : 'free',
      price: paid ? Number(b.price) : 0,
    }
  }

  cloud.api.post('/user/material-market/publish', ({ body, user }) => {
    const fields = checkedBody(body)
    const area = market()
    const nickname = (((cloud.state.auth && cloud.state.auth.users) || []).find((u) => u.id === user.id) || {}).nickname
    const item = {
      id: area.nextId++,
      ...fields,
      ownerId: user.id,
      authorName: nickname || '',
      status: 0,
      pendingStatus: 0,
      pendingContent: '',
      rejectReason: '',
      buyCount: 0,
      useCount: 0,
      viewCount: 0,
      createdAt: Math.floor(Date.now() / 1000),
    }
    area.items.push(item)
    return { id: item.id }
  })

  // An item on sale keeps selling its reviewed content; the change waits for review beside it.
  cloud.api.post('/user/material-market/edit/{id}', ({ params, body, user }) => {
    const item = minePublication(params.id, user)
    const fields = checkedBody(body)
    // An edit without a thumbnail keeps the one the publication has.
    if (!fields.thumbnail) delete fields.thumbnail
    if (item.status === 1) {
      item.pendingContent = fields.content
      item.pendingStatus = 1
      Object.assign(item, { ...fields, content: item.content })
    } else {
      Object.assign(item, fields, { status: 0, rejectReason: '' })
    }
    return null
  })

  // The reviewer: {id, status (0..3), reason?}. Approving a pending change makes it the content.
  cloud.control('market-publication-status', (body) => {
    const item = itemFor(body && body.id)
    item.status = Number(body.status)
    item.rejectReason = item.status === 2 ? text(body.reason) : ''
    if (item.status === 1 && item.pendingStatus === 1) {
      item.content = item.pendingContent
      item.pendingContent = ''
      item.pendingStatus = 0
    }
    return { id: item.id, status: item.status }
  })

  // Simple generated thumbnails for the seeded items.
  cloud.storage.get('/market/{name}', ({ params }) => {
    const match = /^(\d+)\.svg$/.exec(params.name)
    const item = match && market().items.find((i) => i.id === Number(match[1]))
    if (!item) return cloud.raw(404, 'not found')
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="320" height="180"><rect width="320" height="180" fill="#20242c"/><rect x="20" y="120" width="280" height="40" rx="6" fill="${item.color || '#1f6feb'}"/></svg>`
    return cloud.raw(200, Buffer.from(svg), { 'Content-Type': 'image/svg+xml' })
  })
}
