// The host's HTTP client as the pages reach it: the stand-in cloud through the bridge, refusals outside
// the scope, binary bodies both ways, and a cancelled request.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { startDisplay, startHost, pageFor, waitFor } = require('../support/host')
const { startCloud, buildOrigins } = require('../support/cloud')
const { signIn } = require('../support/session')

const fetchVia = (page, request) =>
  page.evaluate(
    (r) => window.__velko.shell('http.fetch', r).then((ok) => ({ ok }), (error) => ({ error: String(error) })),
    request,
  )

const bodyText = (reply) => Buffer.from(reply.body, 'base64').toString('utf8')
const header = (reply, name) => (reply.headers.find(([key]) => key.toLowerCase() === name) || [])[1]

describe('the host HTTP client', () => {
  let display
  let cloud
  let host
  let main
  let api

  before(async () => {
    display = await startDisplay()
    cloud = await startCloud()
    api = cloud.apiUrl
    // Echoes a binary body back, for the byte-exactness check; hangs for the cancel check.
    cloud.api.post('/__e2e/echo', ({ bodyBuffer }) => cloud.raw(200, bodyBuffer, { 'X-Echo': 'yes' }), { auth: false })
    cloud.api.get('/__e2e/hang', () => new Promise(() => {}), { auth: false })
    host = await startHost(display)
    main = await pageFor(host, 'main')
  })

  after(async () => {
    if (host) await host.stop()
    if (cloud) await cloud.stop()
    if (display) await display.stop()
  })

  test('reaches the cloud with the caller\'s headers and hands back status, headers and body', async () => {
    const account = await signIn(main, cloud)
    const reply = await fetchVia(main, {
      id: 1,
      method: 'GET',
      url: `${api}/user/profile`,
      headers: [['Authorization', `Bearer ${account.token}`], ['Origin', api], ['X-Platform', 'pc']],
      body: null,
    })
    assert.ok(reply.ok, reply.error)
    assert.equal(reply.ok.status, 200)
    assert.match(header(reply.ok, 'content-type'), /application\/json/)
    assert.deepEqual(JSON.parse(bodyText(reply.ok)).data.phone, '13800138000')
    const seen = cloud.requests.filter((r) => r.path === '/user/profile').pop()
    assert.equal(seen.headers.origin, api)
    assert.equal(seen.headers['x-platform'], 'pc')
  })

  test('an unsigned call and an error status come back as replies, not failures', async () => {
    const reply = await fetchVia(main, { id: 2, method: 'GET', url: `${api}/user/profile`, headers: [], body: null })
    assert.ok(reply.ok, reply.error)
    assert.equal(reply.ok.status, 401)
  })

  test('carries every byte value both ways', async () => {
    const bytes = Buffer.from(Array.from({ length: 1024 }, (_, i) => i % 256))
    const reply = await fetchVia(main, {
      id: 3,
      method: 'POST',
      url: `${api}/__e2e/echo`,
      headers: [['Content-Type', 'application/octet-stream']],
      body: bytes.toString('base64'),
    })
    assert.ok(reply.ok, reply.error)
    assert.equal(header(reply.ok, 'x-echo'), 'yes')
    assert.deepEqual(Buffer.from(reply.ok.body, 'base64'), bytes)
  })

  test('refuses addresses outside the API and update origins', async () => {
    const { scanLoginOrigin } = buildOrigins()
    for (const url of ['https://example.com/x', `${scanLoginOrigin}/scan-login`, 'http://127.0.0.1:1/x', 'file:///etc/passwd']) {
      const reply = await fetchVia(main, { id: 4, method: 'GET', url, headers: [], body: null })
      assert.ok(reply.error, `${url} was fetched`)
      assert.match(reply.error, /not allowed/)
    }
  })

  test('a request cancelled by its id fails at once and frees the id', async () => {
    const pending = main.evaluate((url) => {
      window.__hangReply = window.__velko
        .shell('http.fetch', { id: 5, method: 'GET', url, headers: [], body: null })
        .then(() => 'answered', (error) => String(error))
      return true
    }, `${api}/__e2e/hang`)
    await pending
    await waitFor('the hanging request to reach the cloud', () => cloud.requests.some((r) => r.path === '/__e2e/hang'))
    await main.evaluate(() => window.__velko.shell('http.fetch_cancel', { id: 5 }))
    assert.equal(await main.evaluate(() => window.__hangReply), 'request cancelled')
    const again = await fetchVia(main, { id: 5, method: 'GET', url: `${api}/user/profile`, headers: [], body: null })
    assert.ok(again.ok, again.error)
  })
})
