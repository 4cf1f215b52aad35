// The live director's calls: the seat's heartbeat and release, the user's live view with its scenes and
// materials, uploads, the camera permission; and a control that pushes a live-room message to the user's
// sockets. state.live comes from seed/live.json.
'use strict'

const { CloudError } = require('../envelope')

const sponsorSvg =
  '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120" viewBox="0 0 240 120">' +
  '<rect width="240" height="120" rx="14" fill="#202123"/><rect x="6" y="6" width="228" height="108" rx="10" fill="none" stroke="#f5b700" stroke-width="4"/>' +
  '<text x="120" y="74" font-size="40" text-anchor="middle" fill="#f5b700" font-family="sans-serif">VELKO</text></svg>'

function positiveId(value) {
  const id = Number(value)
  if (!Number.isInteger(id) || id <= 0) throw new CloudError(400, '参数错误')
  return id
}

const materialFields = ['name', 'type', 'content', 'src', 'speed', 'is_lock', 'status', 'z_index', 'device_id']

module.exports = function register(cloud) {
  const live = () => cloud.state.live
  const storageOrigin = () => `http://127.0.0.1:${cloud.ports ? cloud.ports.storage : 0}`
  const scenesOf = (user) => live().scenes.filter((scene) => scene.userId === user.id)
  const sceneOf = (user, id) => {
    const scene = scenesOf(user).find((s) => s.id === positiveId(id))
    if (!scene) throw new CloudError(404, '场景不存在')
    return scene
  }
  const materialOf = (user, id) => {
    for (const scene of scenesOf(user)) {
      const material = scene.materials.find((m) => m.id === positiveId(id))
      if (material) return { scene, material }
    }
    throw new CloudError(404, '素材不存在')
  }
  // Seeded image addresses point at this stand-in's storage, whatever port it runs on.
  const withOrigins = (material) => ({
    ...material,
    content: typeof material.content === 'string' ? material.content.split('{{storage}}').join(storageOrigin()) : material.content,
  })

  cloud.api.post('/user/creator/liveheartbeat', ({ body }) => {
    const seat = live().seat
    seat.heartbeats++
    return { alive: !seat.lost, seat_id: body && body.seat_id }
  })

  cloud.api.post('/user/creator/liverelease', ({ body }) => {
    live().seat.released.push(body && body.seat_id)
    return null
  })

  cloud.api.get('/user/live/init', ({ user }) => {
    const view = live().views[String(user.id)] || { room_id: 0, output_scene_id: 0, editing_scene_id: 0, certified: false, match_id: 0 }
    const scenes = scenesOf(user).map((scene) => ({ id: scene.id, name: scene.name, materials: scene.materials.map(withOrigins) }))
    return { ...view, scenes }
  })

  cloud.api.get('/user/live/remote/camera/permission', () => ({
    allowed: Boolean(live().cameraPermission.allowed),
    certified: Boolean(live().cameraPermission.certified),
  }))

  cloud.api.post('/user/live/scene', ({ body, user }) => {
    const scene = { id: live().nextSceneId++, userId: user.id, name: String((body && body.name) || '新场景'), materials: [] }
    live().scenes.push(scene)
    return { id: scene.id, name: scene.name, materials: [] }
  })

  cloud.api.put('/user/live/scene', ({ body, user }) => {
    sceneOf(user, body && body.id).name = String(body.name || '')
    return null
  })

  cloud.api.delete('/user/live/scene/{id}', ({ params, user }) => {
    const scene = sceneOf(user, params.id)
    live().scenes = live().scenes.filter((s) => s !== scene)
    return null
  })

  cloud.api.put('/user/live/scene/switch', ({ body, user }) => {
    const view = live().views[String(user.id)]
    if (view) {
      view.output_scene_id = Number(body.output_scene_id) || 0
      view.editing_scene_id = Number(body.editing_scene_id) || 0
    }
    return null
  })

  cloud.api.post('/user/live/material', ({ body, user }) => {
    const scene = sceneOf(user, body && body.scene_id)
    const material = { id: live().nextMaterialId++, scene_id: scene.id }
    for (const key of materialFields) if (body[key] !== undefined) material[key] = body[key]
    scene.materials.push(material)
    return { id: material.id }
  })

  cloud.api.put('/user/live/material', ({ body, user }) => {
    const { material } = materialOf(user, body && body.id)
    for (const key of materialFields) if (body[key] !== undefined) material[key] = body[key]
    return null
  })

  // Literal segments win over {id}, so "batch" never reads as a material id.
  cloud.api.put('/user/live/material/batch', ({ body, user }) => {
    const scene = sceneOf(user, body && body.scene_id)
    for (const item of Array.isArray(body.items) ? body.items : []) {
      const material = scene.materials.find((m) => m.id === Number(item.id))
      if (material) material.z_index = Number(item.z_index)
    }
    return null
  })

  cloud.api.put('/user/live/material/{id}/lock', ({ params, body, user }) => {
    materialOf(user, params.id).material.is_lock = Number(body && body.is_lock) ? 1 : 0
    return null
  })

  cloud.api.put('/user/live/material/{id}/status', ({ params, body, user }) => {
    materialOf(user, params.id).material.status = Number(body && body.status) ? 1 : 0
    return null
  })

  cloud.api.delete('/user/live/material/{id}', ({ params, user }) => {
    const { scene, material } = materialOf(user, params.id)
    scene.materials = scene.materials.filter((m) => m !== material)
    return null
  })

  // Uploads ("/user/upload") are served by routes/upload.js for every area.

  cloud.storage.get('/live/sponsor.svg', () => cloud.raw(200, sponsorSvg, { 'Content-Type': 'image/svg+xml' }))

  // The match and statistics calls are served by routes/competitions.js from seed/matches.json.

  // {"type", "data", "userId"?, "platform"?, "from_user_id"?}: one live-room message to the user's sockets,
  // in the room form the cloud uses; a test needs no subscription for it.
  cloud.control('live-room-message', (body) => {
    const userId = Number(body.userId) || 1001
    const message = {
      action: 'message',
      scene: 'director',
      data: { type: body.type, data: body.data || {}, from_user_id: body.from_user_id ?? userId, platform: body.platform ?? 'pc' },
    }
    return { sent: cloud.push(message, { userId }) }
  })

  // {"lost": true}: the next heartbeats say the seat went to another view.
  cloud.control('live-seat', (body) => {
    if (body && Object.hasOwn(body, 'lost')) live().seat.lost = Boolean(body.lost)
    return live().seat
  })
}
