// The stand-in cloud's sign-in routes, rooms and origin check, on free ports without a host.
'use strict'

const { test, before, after, beforeEach } = require('node:test')
const assert = require('node:assert/strict')
const WebSocket = require('ws')
const { startCloud } = require('../support/cloud')

let cloud

async function call(method, path, { body, bearer, origin, listener = 'api' } = {}) {
  const base = listener === 'api' ? cloud.apiUrl : `http://127.0.0.1:${cloud.ports.scan}`
  const headers = { 'Content-Type': 'application/json' }
  if (bearer) headers.Authorization = `Bearer ${bearer}`
  if (origin) headers.Origin = origin
  const response = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) })
  const text = await response.text()
  let parsed = text
  try {
    parsed = JSON.parse(text)
  } catch {}
  return { status: response.status, body: parsed }
}

const post = (path, body, options) => call('POST', path, { body, ...options })
const control = (name, body = {}) => post(`/__control/${name}`, body)

before(async () => {
  cloud = await startCloud({ ports: { apiPort: 0, storagePort: 0, scanPort: 0 } })
})
beforeEach(() => cloud.reset())
after(() => cloud.stop())

test('SMS sign-in: the seeded code, a code a test sets, number forms and failures other than 401', async () => {
  const cases = [
    { phone: '13800138000', code: '246810', ok: true },
    { phone: '+8613800138000', code: '246810', ok: true },
    { phone: '008613800138000', code: '246810', ok: true },
    { phone: '13800138000', code: '111111', failure: 1002 },
    { phone: '1380013800', code: '246810', failure: 1001 },
    { phone: '', code: '246810', failure: 1001 },
  ]
  for (const c of cases) {
    const reply = await post('/user/auth/loginByCode', { phone: c.phone, code: c.code })
    assert.equal(reply.status, 200, c.phone)
    if (c.ok) {
      assert.equal(reply.body.code, 0, JSON.stringify(c))
      assert.equal(reply.body.data.user.phone, '13800138000')
      assert.equal(reply.body.data.user.password, undefined)
    } else {
      assert.equal(reply.body.code, c.failure, JSON.stringify(c))
    }
  }
  await control('sms-code', { code: '135790' })
  await post('/user/auth/sendCode', { phone: '13800138000' })
  assert.equal((await post('/user/auth/loginByCode', { phone: '13800138000', code: '246810' })).body.code, 1002)
  assert.equal((await post('/user/auth/loginByCode', { phone: '13800138000', code: '135790' })).body.code, 0)
})

test('password sign-in with and without the security check', async () => {
  assert.equal((await post('/user/auth/login', { phone: '13800138000', password: 'wrong1' })).body.code, 1003)
  assert.equal((await post('/user/auth/login', { phone: '13800138000', password: 'velko2026' })).body.data.user.id, 1001)
  await control('password-check', { on: true })
  assert.deepEqual((await post('/user/auth/login', { phone: '13800138000', password: 'velko2026' })).body.data, { needVerify: true })
  assert.equal((await post('/user/auth/login', { phone: '13800138000', password: 'velko2026', code: '000000' })).body.code, 1002)
  const verified = await post('/user/auth/login', { phone: '13800138000', password: 'velko2026', code: '246810' })
  assert.ok(verified.body.data.token)
})

test('QR sign-in: pending, scanned on the scan page, confirmed once; expiry is a status with code 0', async () => {
  const { qrToken } = (await post('/user/auth/qr/create')).body.data
  const status = async (token = qrToken) => (await post('/user/auth/qr/status', { qrToken: token })).body
  assert.deepEqual(await status(), { code: 0, msg: 'success', message: 'success', data: { status: 'pending' } })
  const page = await call('GET', `/scan-login?qrToken=${encodeURIComponent(qrToken)}`, { listener: 'scan' })
  assert.match(page.body, /确认登录/)
  await post(`/scan-login/scan?qrToken=${encodeURIComponent(qrToken)}`, undefined, { listener: 'scan' })
  assert.equal((await status()).data.status, 'scanned')
  await post(`/scan-login/confirm?qrToken=${encodeURIComponent(qrToken)}`, undefined, { listener: 'scan' })
  const confirmed = (await status()).data
  assert.equal(confirmed.status, 'confirmed')
  assert.ok(confirmed.token && confirmed.refreshToken)
  assert.equal((await status()).data.status, 'expired')

  const second = (await post('/user/auth/qr/create')).body.data.qrToken
  await control('qr', { status: 'expired' })
  assert.deepEqual(await status(second), { code: 0, msg: 'success', message: 'success', data: { status: 'expired' } })
  assert.equal((await status('no-such-code')).data.status, 'expired')
})

test('refresh rotates the pair; an expired access token is refused, the profile answers the fresh one', async () => {
  const signed = (await post('/user/auth/loginByCode', { phone: '13800138000', code: '246810' })).body.data
  const renewed = (await post('/user/auth/refresh', { refreshToken: signed.refreshToken })).body.data
  assert.ok(renewed.token && renewed.refreshToken && renewed.refreshToken !== signed.refreshToken)
  assert.equal((await post('/user/auth/refresh', { refreshToken: signed.refreshToken })).body.code, 1005)
  await control('expire-token', { token: signed.token })
  assert.equal((await call('GET', '/user/profile', { bearer: signed.token })).status, 401)
  const profile = await call('GET', '/user/profile', { bearer: renewed.token })
  assert.equal(profile.body.data.phone, '13800138000')
})

test('refuses requests whose Origin is not the API\'s own', async () => {
  const { token } = await cloud.controls.get('mint-token')({})
  const cases = [
    { origin: undefined, status: 200 },
    { origin: cloud.apiUrl, status: 200 },
    { origin: 'velko://localhost', status: 403 },
    { origin: 'http://127.0.0.1:1', status: 403 },
    { origin: `${cloud.apiUrl}/path`, status: 403 },
  ]
  for (const c of cases) assert.equal((await call('GET', '/user/profile', { bearer: token, origin: c.origin })).status, c.status, String(c.origin))
})

test('socket rooms: only subscribers hear a room, until they leave it', async () => {
  const { token } = await cloud.controls.get('mint-token')({})
  const socket = new WebSocket(`ws://127.0.0.1:${cloud.ports.api}/ws?token=${encodeURIComponent(token)}&device_id=d&platform=pc`)
  const inbox = []
  const waiters = []
  socket.on('message', (data) => {
    inbox.push(JSON.parse(String(data)))
    waiters.splice(0).forEach((wake) => wake())
  })
  const next = async (predicate) => {
    for (;;) {
      const found = inbox.find(predicate)
      if (found) return found
      await new Promise((resolve) => waiters.push(resolve))
    }
  }
  await new Promise((resolve, reject) => socket.once('open', resolve).once('error', reject))
  socket.send(JSON.stringify({ action: 'subscribe', rooms: ['match_9'] }))
  await next((m) => m.action === 'subscribed')
  assert.equal((await control('room-message', { room: 'other', data: { x: 0 } })).body.data.sent, 0)
  assert.equal((await control('room-message', { room: 'match_9', data: { x: 1 } })).body.data.sent, 1)
  assert.deepEqual(await next((m) => m.scene === 'match_9'), { action: 'message', scene: 'match_9', data: { x: 1 } })
  socket.send(JSON.stringify({ action: 'unsubscribe', rooms: ['match_9'] }))
  await next((m) => m.action === 'unsubscribed')
  assert.equal((await control('room-message', { room: 'match_9', data: { x: 2 } })).body.data.sent, 0)
  socket.close()
})
