// Camera positions: the assistants' remote cameras and the cameras of subscribed event-square events,
// with the relay start and end of an event-square camera.
'use strict'

const { CloudError, idOf, seededArea } = require('../envelope')
const { persistAreas } = require('../persist')

const area = (state) => seededArea(state, 'cameras', 'camera')

module.exports = function register(cloud) {
  const save = persistAreas(cloud, ['cameras'])
  const api = cloud.api

  api.get('/user/assistant/remote-cps', ({ state }) => {
    const list = area(state).remote
    return { list, total: list.length }
  })
  api.get('/user/plaza/relay/subscribe-list', ({ state }) => {
    const list = area(state).plazas
    return { list, total: list.length }
  })
  api.get('/user/plaza/relay/cameras', ({ state, query }) => {
    const data = area(state)
    const plazaId = idOf(query.plazaId, '赛事ID')
    const plaza = data.plazas.find((p) => p.plazaId === plazaId)
    if (!plaza) throw new CloudError(404, '赛事不存在')
    return { plazaId, cameras: data.plazaCameras[String(plazaId)] || [] }
  })
  api.post('/user/plaza/relay/start', ({ state, body }) => {
    const data = area(state)
    const plazaId = idOf(body && body.plazaId, '赛事ID')
    const cameraId = idOf(body.cameraId, '机位ID')
    const camera = (data.plazaCameras[String(plazaId)] || []).find((c) => c.cameraId === cameraId)
    if (!camera) throw new CloudError(404, '机位不存在')
    const recordId = data.nextRecord++
    data.relays.push({ recordId, plazaId, cameraId, matchId: Number(body.matchId) || 0, ended: false, cameras: [] })
    save()
    const base = `rtmp://127.0.0.1/relay/${plazaId}-${cameraId}`
    const fields = { pullUrl: `${base}/pull`, stopUrl: `${base}/stop`, recordId, bitrateKbps: 2500 }
    const shape = data.relayReply || {}
    // Both reply shapes are served: the pull fields beside `camera`, or all of them inside it.
    if (shape.allInCamera) return { needPay: Boolean(shape.needPay), camera: { ...camera, playUrl: `${base}/play`, ...fields } }
    return { needPay: Boolean(shape.needPay), camera: { ...camera, playUrl: `${base}/play` }, ...fields }
  })
  // {"needPay"?, "allInCamera"?}: how the next relay starts are answered.
  cloud.control('camera-relay', (body) => {
    const data = area(cloud.state)
    data.relayReply = { ...(data.relayReply || {}) }
    for (const key of ['needPay', 'allInCamera']) if (body && Object.hasOwn(body, key)) data.relayReply[key] = Boolean(body[key])
    return data.relayReply
  })
  api.post('/user/plaza/relay/record/{id}/camera-end', ({ state, params, body }) => {
    const data = area(state)
    const relay = data.relays.find((r) => r.recordId === idOf(params.id, '转播记录ID'))
    if (!relay) throw new CloudError(404, '转播记录不存在')
    relay.cameras.push({ cameraId: Number(body && body.cameraId) || 0, durationSec: Number(body && body.durationSec) || 0, bitrateKbps: Number(body && body.bitrateKbps) || 0 })
    save()
    return null
  })
  api.post('/user/plaza/relay/record/{id}/end', ({ state, params }) => {
    const data = area(state)
    const relay = data.relays.find((r) => r.recordId === idOf(params.id, '转播记录ID'))
    if (!relay) throw new CloudError(404, '转播记录不存在')
    relay.ended = true
    save()
    return null
  })
}
