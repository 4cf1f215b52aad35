// What the live director's sources and outputs reach: the remote hosts and their cloud relay, the live
// plaza's pushes and mountable events and cameras, and the signalling and SRT answers to the phones (kept
// only in `cloud.requests`, which tests read). Ids are positive integers, as the cloud checks them.
'use strict'

const { CloudError, idOf, seededArea } = require('../envelope')

const area = (state) => seededArea(state, 'cameras', 'camera')

module.exports = function register(cloud) {
  const api = cloud.api
  // Signalling routes may be served by another area too; whichever registers first keeps them.
  const optional = (method, path, handler) => {
    try {
      api[method](path, handler)
    } catch {
      // Already served elsewhere.
    }
  }

  api.get('/user/live/remote/host/list', ({ state }) => ({ list: area(state).hosts || [] }))

  api.post('/user/live/remote/relay/start', ({ state, body }) => {
    const target = idOf(body && body.target_user_id, '目标主机')
    const relays = (area(state).remoteRelays ||= [])
    relays.push({ target, width: body.width ?? null, height: body.height ?? null, fps: body.fps ?? null, stopped: false })
    return { rtmp_url: `rtmp://127.0.0.1/remote/${target}` }
  })
  api.post('/user/live/remote/relay/stop', ({ state, body }) => {
    const target = idOf(body && body.target_user_id, '目标主机')
    for (const relay of area(state).remoteRelays || []) if (relay.target === target) relay.stopped = true
    return null
  })

  api.post('/user/plaza/camera/{id}/push-start', ({ state, params }) => {
    const data = area(state)
    const cameraId = idOf(params.id, '机位ID')
    const streamId = data.nextStream++
    ;(data.pushes ||= []).push({ streamId, cameraId, ended: false })
    return { pushUrl: `rtmp://127.0.0.1/plaza/${cameraId}/${streamId}`, streamId }
  })
  api.post('/user/plaza/camera-stream/{id}/push-end', ({ state, params }) => {
    const streamId = idOf(params.id, '推流ID')
    const push = (area(state).pushes || []).find((p) => p.streamId === streamId)
    if (!push) throw new CloudError(404, '推流不存在')
    push.ended = true
    return null
  })

  api.get('/user/plaza/mount/events', ({ state, query }) => {
    const scope = query.scope === 'assist' ? 'assist' : 'mine'
    const list = ((area(state).mountEvents || {})[scope] || []).slice(0, Number(query.size) || 50)
    return { list, total: list.length }
  })
  api.get('/user/plaza/mount/cameras', ({ state, query }) => {
    const plazaId = idOf(query.plazaId, '赛事ID')
    const list = (area(state).mountCameras || {})[String(plazaId)] || []
    return { list, total: list.length }
  })
  api.post('/user/plaza/mount/cameras', ({ state, body }) => {
    const data = area(state)
    const plazaId = idOf(body && body.plazaId, '赛事ID')
    const name = typeof body.name === 'string' ? body.name.trim() : ''
    if (!name) throw new CloudError(400, '机位名称不能为空')
    const cameras = ((data.mountCameras ||= {})[String(plazaId)] ||= [])
    if (cameras.some((camera) => camera.name === name)) throw new CloudError(409, '机位名称重复')
    cameras.push({ id: data.nextMountCamera++, name, living: false })
    return null
  })

  optional('post', '/user/live/remote/index/init-connection', () => null)
  optional('post', '/user/live/remote/index/srt-response', () => null)
}
