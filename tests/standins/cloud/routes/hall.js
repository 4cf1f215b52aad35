// The main hall's calls (its own events come from the competitions routes): the event square, favourites, the creator record and
// the first step of a live start. state.hall comes from seed/hall.json.
'use strict'

const { CloudError } = require('../envelope')

const sportColours = {
  football: ['#1f7a4d', '#0d3b26'],
  basketball: ['#c46a1c', '#5a2a0a'],
  volleyball: ['#2f6db5', '#132f55'],
  tennis: ['#8aa61f', '#3b4a0c'],
  table_tennis: ['#b5392f', '#4f140f'],
  badminton: ['#6a4fc4', '#2a1b5e'],
  baseball: ['#7a5a3a', '#33240f'],
  esports: ['#8f2fb5', '#3a0f4f'],
}

function page(list, query, defaultSize = 10) {
  const size = Math.max(1, Math.min(100, Number(query.size) || defaultSize))
  const number = Math.max(1, Number(query.page) || 1)
  return { list: list.slice((number - 1) * size, number * size), total: list.length }
}

function plazaView(event) {
  const { favoritedBy, sportKey, ...shown } = event
  return shown
}

function favoritesOf(hall, user) {
  const key = String(user.id)
  if (!hall.favorites[key]) hall.favorites[key] = []
  return hall.favorites[key]
}

module.exports = function register(cloud) {
  const hall = () => cloud.state.hall

  // The square is public: signed-out windows read it for their local favourites.
  cloud.api.get(
    '/front/plaza/events',
    ({ query }) => {
      const keyword = String(query.keyword || '').trim()
      let list = hall().plazaEvents
      if (keyword) list = list.filter((event) => event.eventName.includes(keyword))
      if (query.sportKey) list = list.filter((event) => event.sportKey === query.sportKey)
      if (query.filter === 'living') list = list.filter((event) => event.living && !event.ended)
      if (query.filter === 'noapply') list = list.filter((event) => !event.needApply)
      const found = page(list, query, 8)
      return { list: found.list.map(plazaView), total: found.total }
    },
    { auth: false },
  )

  cloud.api.get('/user/plaza/favorite/ids', ({ user }) => ({ ids: favoritesOf(hall(), user).slice() }))

  cloud.api.get('/user/plaza/favorite/list', ({ query, user }) => {
    const ids = favoritesOf(hall(), user)
    const list = hall().plazaEvents.filter((event) => ids.includes(event.id)).map(plazaView)
    return page(list, query, 100)
  })

  cloud.api.post('/user/plaza/favorite/toggle', ({ body, user }) => {
    const id = Number(body && body.id)
    if (!hall().plazaEvents.some((event) => event.id === id)) throw new CloudError(404, '赛事不存在')
    const ids = favoritesOf(hall(), user)
    const at = ids.indexOf(id)
    if (at >= 0) ids.splice(at, 1)
    else ids.push(id)
    return { favorited: at < 0 }
  })

  cloud.api.get('/user/creator/init', ({ user }) => {
    const creator = hall().creators[String(user.id)]
    return { anchor: creator ? creator.anchor : null }
  })

  // The first step of a live start: a seat, or the failure code a test asked for (in the envelope).
  cloud.api.post('/user/creator/checkliveauth', () => {
    const auth = hall().liveAuth
    if (auth.nextCode) {
      const code = auth.nextCode
      const message = auth.nextMessage || (code === 1003 ? '请先完成认证' : '检测到正在运行的直播界面')
      auth.nextCode = 0
      auth.nextMessage = ''
      throw new CloudError(code, message)
    }
    return auth.seat
  })

  cloud.api.post('/user/creator/forcetoexitview', () => {
    hall().liveAuth.forcedExits = (hall().liveAuth.forcedExits || 0) + 1
    return null
  })

  // {"code": 1002 | 1003 | other, "message"?}: the next live-permission reply fails with that code;
  // {"seat": null} makes replies carry no seat.
  cloud.control('next-live-auth', (body) => {
    const auth = hall().liveAuth
    if (body && Object.hasOwn(body, 'seat')) auth.seat = body.seat || {}
    auth.nextCode = Number(body && body.code) || 0
    auth.nextMessage = String((body && body.message) || '')
    return null
  })

  // Covers of the seeded events: a gradient per sport.
  cloud.storage.get('/covers/{name}', ({ params }) => {
    const key = String(params.name).replace(/\.svg$/, '')
    const [from, to] = sportColours[key] || ['#3b3d45', '#1d1e21']
    const svg =
      `<svg xmlns="http://www.w3.org/2000/svg" width="520" height="224" viewBox="0 0 520 224">` +
      `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${from}"/>` +
      `<stop offset="1" stop-color="${to}"/></linearGradient></defs><rect width="520" height="224" fill="url(#g)"/>` +
      `<circle cx="430" cy="60" r="90" fill="#ffffff" fill-opacity="0.08"/>` +
      `<circle cx="80" cy="200" r="70" fill="#ffffff" fill-opacity="0.06"/></svg>`
    return cloud.raw(200, svg, { 'Content-Type': 'image/svg+xml' })
  })
}
