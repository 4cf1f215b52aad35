// The stand-in cloud service itself: envelope, bearer check, route matching, control endpoints, socket.
'use strict'

const { test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const net = require('node:net')
const WebSocket = require('ws')
const { startCloud } = require('../support/cloud')
const { CloudService } = require('../../standins/cloud/server')

let cloud
const token = 'seed-token-1001'

async function call(method, path, { body, bearer = token, raw = false } = {}) {
  const response = await fetch(cloud.apiUrl + path, {
    method,
    headers: { 'Content-Type': 'application/json', ...(bearer ? { Authorization: `Bearer ${bearer}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  return { status: response.status, body: raw ? await response.text() : await response.json() }
}

const control = (name, body = {}) => call('POST', `/__control/${name}`, { body, bearer: '' })

before(async () => {
  cloud = await startCloud({ ports: { apiPort: 0, storagePort: 0, scanPort: 0 } })
  // Routes a test adds itself: a literal path beside an id path, a failing route, a state reader.
  cloud.api.get('/t/match/{id}', ({ params }) => ({ by: 'id', id: params.id }))
  cloud.api.get('/t/match/list', () => ({ by: 'list' }))
  cloud.api.get('/t/fails', () => {
    throw new (require('../../standins/cloud/server').CloudError)(1001, 'x')
  })
  cloud.api.get('/t/users', ({ state }) => state.auth.users.length)
  cloud.api.post('/t/users', ({ state, body }) => state.auth.users.push(body))
  cloud.api.get('/t/open', () => 'open', { auth: false })
})

after(() => cloud.stop())

test('answers in the envelope and routes literal segments before ids', async () => {
  const cases = [
    ['/t/match/list', { code: 0, msg: 'success', message: 'success', data: { by: 'list' } }],
    ['/t/match/42', { code: 0, msg: 'success', message: 'success', data: { by: 'id', id: '42' } }],
    ['/t/fails', { code: 1001, msg: 'x', message: 'x', data: null }],
  ]
  for (const [path, expected] of cases) assert.deepEqual((await call('GET', path)).body, expected, path)
  assert.equal((await call('GET', '/t/nowhere')).status, 404)
  assert.equal((await call('DELETE', '/t/match/list')).status, 405)
})

test('refuses a missing or unknown token by status, or by code when told', async () => {
  const refusals = [
    ['status', '', 401],
    ['status', 'forged', 401],
    ['code', 'forged', 200],
  ]
  for (const [style, bearer, status] of refusals) {
    await control('unauthorized-style', { style })
    const reply = await call('GET', '/t/users', { bearer })
    assert.equal(reply.status, status, `${style} ${bearer}`)
    assert.equal(reply.body.code, 401)
  }
  await control('reset')
  assert.equal((await call('GET', '/t/open', { bearer: '' })).body.data, 'open')
})

test('a forced reply answers the next request of that method and path only', async () => {
  await control('force', { method: 'get', path: '/t/users', status: 502, body: 'bad gateway', times: 2 })
  assert.equal((await call('GET', '/t/users', { raw: true })).status, 502)
  assert.equal((await call('GET', '/t/users', { raw: true })).status, 502)
  assert.equal((await call('GET', '/t/users')).body.data, 1)
  assert.equal((await control('force', {})).status, 400)
})

test('a delay holds matching requests until its time is up, and ms 0 clears it', async () => {
  await control('delay', { method: 'get', path: '/t/us', ms: 400 })
  const order = []
  const started = Date.now()
  const slow = call('GET', '/t/users').then((reply) => (order.push('held'), reply))
  const quick = call('GET', '/t/open', { bearer: '' }).then((reply) => (order.push('other'), reply))
  assert.equal((await slow).body.data, 1)
  assert.equal((await quick).body.data, 'open')
  assert.ok(Date.now() - started >= 400, 'the matching request was held')
  assert.deepEqual(order, ['other', 'held'], 'a path outside the prefix is not held')
  await control('delay', { method: 'GET', path: '/t/us', ms: 0 })
  assert.deepEqual(cloud.delays, [])
  assert.equal((await control('delay', { method: 'get', path: '/t', ms: -1 })).status, 400)
})

test('reset restores the seed, however the state was changed', async () => {
  await call('POST', '/t/users', { body: { id: 2 } })
  await control('seed', { storage: { files: { '/a/b.png': { type: 'image/png', base64: 'AA==' } } } })
  assert.equal((await call('GET', '/t/users')).body.data, 2)
  await control('reset')
  assert.equal((await call('GET', '/t/users')).body.data, 1)
  assert.deepEqual(cloud.state.storage.files, {})
  assert.equal(cloud.seed.auth.users.length, 1)
})

test('records requests with their headers for tests to read', async () => {
  await control('reset')
  await call('GET', '/t/match/7?x=1')
  const [seen] = (await control('requests')).body.data
  assert.equal(seen.path, '/t/match/7')
  assert.deepEqual(seen.query, { x: '1' })
  assert.equal(seen.headers.authorization, `Bearer ${token}`)
})

test('the WebSocket takes known tokens only, answers ping and carries pushed messages', async () => {
  const url = `ws://127.0.0.1:${cloud.ports.api}/ws`
  await assert.rejects(
    new Promise((resolve, reject) => {
      const refused = new WebSocket(`${url}?token=forged`)
      refused.on('open', resolve)
      refused.on('error', reject)
    }),
  )
  const socket = new WebSocket(`${url}?token=${token}&deviceId=d1&platform=pc`)
  const messages = []
  const arrived = (count) =>
    new Promise((resolve) => {
      const check = () => (messages.length >= count ? resolve() : socket.once('message', check))
      check()
    })
  socket.on('message', (data) => messages.push(JSON.parse(String(data))))
  await new Promise((resolve) => socket.once('open', resolve))
  socket.send(JSON.stringify({ action: 'ping' }))
  await arrived(1)
  const pushed = await control('push', { message: { type: 'notice', data: { n: 1 } }, userId: 1001 })
  assert.equal(pushed.body.data.sent, 1)
  await arrived(2)
  assert.deepEqual(messages, [{ action: 'pong' }, { type: 'notice', data: { n: 1 } }])
  socket.close()
})

test('a publication edit without a thumbnail keeps the stored one, whatever its status', async () => {
  const publish = { name: '改稿', categoryId: 1, sportIds: [], mtrType: 'other', content: '{}', thumbnail: '/uploads/first.png', priceType: 'free' }
  for (const [status, edits] of [
    [0, [['', '/uploads/first.png'], ['/uploads/second.png', '/uploads/second.png']]],
    [1, [['', '/uploads/first.png'], ['/uploads/second.png', '/uploads/second.png']]],
  ]) {
    const { id } = (await call('POST', '/user/material-market/publish', { body: publish })).body.data
    await control('market-publication-status', { id, status })
    for (const [sent, kept] of edits) {
      assert.equal((await call('POST', `/user/material-market/edit/${id}`, { body: { ...publish, thumbnail: sent } })).body.code, 0)
      assert.equal(cloud.state.market.items.find((i) => i.id === id).thumbnail, kept, `status ${status}, sent "${sent}"`)
    }
  }
})

test('fails loudly when a port is taken', async () => {
  const blocker = net.createServer()
  await new Promise((resolve) => blocker.listen(0, '127.0.0.1', resolve))
  const taken = blocker.address().port
  const second = new CloudService()
  await assert.rejects(second.start({ apiPort: taken, storagePort: 0, scanPort: 0 }), /port taken/)
  blocker.close()
})
