// Assistants: other accounts a producer links to their own by user number ("维柯号"), with a note and the
// remote-camera permission. The users that can be added are the seeded ones.
'use strict'

const { CloudError, idOf, seededArea } = require('../envelope')

const text = (value, most) => (typeof value === 'string' ? value.slice(0, most) : '')
const permission = (value) => (Number(value) === 1 ? 1 : 0)

module.exports = function register(cloud) {
  const area = () => seededArea(cloud.state, 'assistant', 'assistant')

  function linksOf(user) {
    const data = area()
    const key = String(user.id)
    if (!data.links[key]) data.links[key] = []
    return data.links[key]
  }

  function linkOf(user, rawId) {
    const id = idOf(rawId, '助理')
    const link = linksOf(user).find((l) => l.id === id)
    if (!link) throw new CloudError(404, '助理不存在')
    return link
  }

  cloud.api.get('/user/assistant/list', ({ query, user }) => {
    const size = Math.max(1, Math.min(100, Number(query.size) || 10))
    const number = Math.max(1, Number(query.page) || 1)
    const links = linksOf(user)
    return { list: links.slice((number - 1) * size, number * size).map((l) => ({ ...l })), total: links.length }
  })

  cloud.api.post('/user/assistant', ({ body, user }) => {
    const uid = String((body && body.uid) || '').trim()
    if (!uid) throw new CloudError(400, '请输入助理的维柯号')
    if (uid === String(user.id)) throw new CloudError(400, '不能添加自己为助理')
    const found = area().users.find((u) => u.uid === uid)
    if (!found) throw new CloudError(404, '用户不存在')
    const links = linksOf(user)
    if (links.some((l) => l.uid === uid)) throw new CloudError(400, '此用户已添加')
    const link = {
      id: area().nextId++,
      uid,
      nickname: found.nickname,
      avatar: found.avatar,
      remark: text(body.remark, 20),
      remoteCpPermission: permission(body.remoteCpPermission),
    }
    links.push(link)
    return { ...link }
  })

  cloud.api.put('/user/assistant/{id}', ({ params, body, user }) => {
    const link = linkOf(user, params.id)
    link.remark = text(body && body.remark, 20)
    link.remoteCpPermission = permission(body && body.remoteCpPermission)
    return { ...link }
  })

  cloud.api.delete('/user/assistant/{id}', ({ params, user }) => {
    const link = linkOf(user, params.id)
    const links = linksOf(user)
    links.splice(links.indexOf(link), 1)
    return null
  })
}
