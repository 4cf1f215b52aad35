// The stand-in cloud service: three loopback listeners (the JSON API with its WebSocket at "/ws", the file
// and update storage, the scan-login pages), in-memory state from the seed files, the reply envelope, the
// bearer-token check, and control endpoints under "/__control/" with which tests steer it.
'use strict'

const fs = require('node:fs')
const http = require('node:http')
const path = require('node:path')
const { WebSocketServer } = require('ws')
const { CloudError, ok, failure } = require('./envelope')
const { RouteTable } = require('./route-table')
const { loadSeed, deepCopy } = require('./state')

const controlPrefix = '/__control/'
const maxBodyBytes = 64 * 1024 * 1024

// A route's answer that is sent as it is, not wrapped in the envelope.
class RawReply {
  constructor(status, body, headers = {}) {
    this.status = status
    this.body = body
    this.headers = headers
  }
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = []
    let size = 0
    req.on('data', (chunk) => {
      size += chunk.length
      if (size > maxBodyBytes) {
        reject(new CloudError(413, 'request too large', { status: 413 }))
        req.destroy()
        return
      }
      chunks.push(chunk)
    })
    req.on('end', () => resolve(Buffer.concat(chunks)))
    req.on('error', reject)
  })
}

function parseBody(buffer, contentType = '') {
  if (!buffer.length) return null
  if (contentType.includes('application/json')) {
    try {
      return JSON.parse(buffer.toString('utf8'))
    } catch {
      throw new CloudError(400, 'malformed JSON body', { status: 400 })
    }
  }
  if (contentType.includes('multipart/form-data')) return buffer
  const text = buffer.toString('utf8')
  try {
    return JSON.parse(text)
  } catch {
    return text
  }
}

function send(res, status, body, headers = {}) {
  const isBuffer = Buffer.isBuffer(body)
  const text = isBuffer || typeof body === 'string' ? body : JSON.stringify(body)
  const type = isBuffer ? 'application/octet-stream' : typeof body === 'string' ? 'text/plain; charset=utf-8' : 'application/json; charset=utf-8'
  res.writeHead(status, { 'Content-Type': type, ...headers })
  res.end(text)
}

function bearerOf(req) {
  const header = req.headers.authorization || ''
  const match = /^Bearer (.+)$/.exec(header)
  return match ? match[1] : ''
}

function listen(server, port, what) {
  return new Promise((resolve, reject) => {
    server.once('error', (error) => {
      reject(new Error(`[cloud] cannot listen for ${what} on 127.0.0.1:${port}: ${error.code === 'EADDRINUSE' ? 'port taken' : error.message}`))
    })
    server.listen(port, '127.0.0.1', () => resolve(server.address().port))
  })
}

class CloudService {
  constructor({ seed = loadSeed(), routesDir = path.join(__dirname, 'routes'), log = () => {} } = {}) {
    this.seed = seed
    this.state = deepCopy(seed)
    this.log = log
    this.requests = []
    this.socketMessages = []
    this.forced = []
    this.delays = []
    this.holds = []
    this.unauthorizedStyle = 'status'
    this.tables = { api: new RouteTable(), storage: new RouteTable(), scan: new RouteTable() }
    this.socketHandlers = new Map()
    this.controls = new Map()
    this.sockets = new Set()
    this.ports = {}
    const routeApi = (table) => {
      const add = (method) => (routePath, handler, options) => table.add(method, routePath, handler, options)
      return { get: add('GET'), post: add('POST'), put: add('PUT'), patch: add('PATCH'), delete: add('DELETE') }
    }
    this.api = routeApi(this.tables.api)
    this.storage = routeApi(this.tables.storage)
    this.scan = routeApi(this.tables.scan)
    this.installControls()
    for (const file of fs.readdirSync(routesDir).sort()) {
      if (file.endsWith('.js')) require(path.join(routesDir, file))(this)
    }
  }

  // --- what route modules use ---

  raw(status, body, headers) {
    return new RawReply(status, body, headers)
  }

  // Incoming socket messages whose `action` (or `type`) is name: handler(message, client) may answer by
  // returning an object, which is sent back to that client.
  onSocket(name, handler) {
    this.socketHandlers.set(name, handler)
  }

  // POST /__control/<name> with a JSON body; the handler's result is the reply's data.
  control(name, handler) {
    if (this.controls.has(name)) throw new Error(`control ${name} defined twice`)
    this.controls.set(name, handler)
  }

  // The user a bearer token belongs to, or null.
  userOf(token) {
    const auth = this.state.auth || {}
    const userId = token && auth.tokens && Object.hasOwn(auth.tokens, token) ? auth.tokens[token] : undefined
    if (userId === undefined) return null
    return (auth.users || []).find((user) => user.id === userId) || null
  }

  // Sends message to every socket client, or to those whose user id or token matches.
  push(message, { userId, token } = {}) {
    const text = typeof message === 'string' ? message : JSON.stringify(message)
    let sent = 0
    for (const client of this.sockets) {
      if (userId !== undefined && client.userId !== userId) continue
      if (token !== undefined && client.token !== token) continue
      if (client.ws.readyState === 1) {
        client.ws.send(text)
        sent++
      }
    }
    return sent
  }

  reset() {
    this.state = deepCopy(this.seed)
    this.requests = []
    this.socketMessages = []
    this.forced = []
    this.delays = []
    this.holds = []
    this.unauthorizedStyle = 'status'
  }

  // The API's own origin, however the build spelled the loopback host.
  isApiOrigin(origin) {
    try {
      const url = new URL(origin)
      return url.origin === origin && url.protocol === 'http:' && ['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname) && Number(url.port) === this.ports.api
    } catch {
      return false
    }
  }

  // --- control endpoints ---

  installControls() {
    this.control('reset', () => {
      this.reset()
      return null
    })
    // Replaces whole areas of the state: {"<area>": value, ...}.
    this.control('seed', (body) => {
      for (const [area, value] of Object.entries(body || {})) this.state[area] = deepCopy(value)
      return Object.keys(body || {})
    })
    this.control('push', (body) => ({ sent: this.push(body.message, body) }))
    // The next `times` (default 1) requests of method and path (with `prefix`, every path that starts with
    // it: an id the test cannot know yet) get this reply instead of the route's.
    this.control('force', (body) => {
      if (!body || !body.method || !body.path) throw new CloudError(400, 'force needs method and path', { status: 400 })
      this.forced.push({
        method: String(body.method).toUpperCase(),
        path: body.path,
        status: body.status ?? 200,
        body: body.body ?? failure(500, 'forced failure'),
        headers: body.headers || {},
        times: body.times ?? 1,
        prefix: body.prefix === true,
      })
      return null
    })
    // A slow cloud: every later request of method whose path starts with path waits ms before it is
    // handled, so races that the instant replies hide can be played. With {"after":true} the request is
    // handled at once and only its reply waits (the cloud did the work; the answer is late or, past the
    // client's time-out, lost). {"ms":0} clears that method and path.
    this.control('delay', (body) => {
      const ms = Number(body && body.ms)
      if (!body || !body.method || typeof body.path !== 'string' || !Number.isFinite(ms) || ms < 0) {
        throw new CloudError(400, 'delay needs method, path and ms >= 0', { status: 400 })
      }
      const method = String(body.method).toUpperCase()
      this.delays = this.delays.filter((d) => d.method !== method || d.path !== body.path)
      if (ms > 0) this.delays.push({ method, path: body.path, ms, after: body.after === true })
      return null
    })
    // A reply lost after the work was done: the next `times` (default 1) requests of method and path are
    // handled at once (a payment takes the money), and their reply is held ms before it is sent, or, with
    // `drop`, the connection is closed after ms without a reply.
    this.control('hold', (body) => {
      const ms = Number(body && body.ms)
      if (!body || !body.method || !body.path || !Number.isFinite(ms) || ms < 0) {
        throw new CloudError(400, 'hold needs method, path and ms >= 0', { status: 400 })
      }
      this.holds.push({ method: String(body.method).toUpperCase(), path: body.path, ms, drop: body.drop === true, times: body.times ?? 1 })
      return null
    })
    // How a refused token is answered: "status" (HTTP 401) or "code" (HTTP 200, code 401).
    this.control('unauthorized-style', (body) => {
      if (body.style !== 'status' && body.style !== 'code') throw new CloudError(400, 'style is status or code', { status: 400 })
      this.unauthorizedStyle = body.style
      return null
    })
    this.control('state', () => this.state)
    this.control('requests', () => this.requests)
    this.control('socket-messages', () => this.socketMessages)
    this.control('sockets', () => Array.from(this.sockets, (c) => ({ userId: c.userId, deviceId: c.deviceId, platform: c.platform })))
  }

  // --- serving ---

  // The longest hold of the delays whose method and path prefix match: before the request is handled, or
  // (`after`) between handling it and answering.
  delayOf(method, pathname, after = false) {
    let ms = 0
    for (const d of this.delays) if (d.method === method && pathname.startsWith(d.path) && d.after === after) ms = Math.max(ms, d.ms)
    return ms
  }

  takeHeld(method, pathname) {
    const index = this.holds.findIndex((h) => h.method === method && h.path === pathname)
    if (index < 0) return null
    const held = this.holds[index]
    if (--held.times <= 0) this.holds.splice(index, 1)
    return held
  }

  takeForced(method, pathname) {
    const index = this.forced.findIndex((f) => f.method === method && (f.path === pathname || (f.prefix && pathname.startsWith(f.path))))
    if (index < 0) return null
    const forced = this.forced[index]
    if (--forced.times <= 0) this.forced.splice(index, 1)
    return forced
  }

  async serve(kind, req, res) {
    const url = new URL(req.url, 'http://127.0.0.1')
    const method = req.method.toUpperCase()
    let held = null
    // Every answer of a held request waits (or is dropped) after the work is done.
    const answer = async (status, body, headers) => {
      if (held) {
        await new Promise((resolve) => setTimeout(resolve, held.ms).unref())
        if (held.drop) return void req.socket.destroy()
      }
      if (!res.destroyed) send(res, status, body, headers)
    }
    try {
      const bodyBuffer = await readBody(req)
      const body = parseBody(bodyBuffer, req.headers['content-type'])
      if (kind === 'api' && url.pathname.startsWith(controlPrefix)) {
        const handler = this.controls.get(url.pathname.slice(controlPrefix.length))
        if (!handler) return send(res, 404, failure(404, 'no such control'))
        return send(res, 200, ok(await handler(body || {})))
      }
      // Only the host's HTTP client sends our own API origin as Origin; a page that went around it shows up
      // here at once.
      if (kind === 'api' && req.headers.origin && !this.isApiOrigin(req.headers.origin)) {
        return send(res, 403, failure(403, `requests from origin ${req.headers.origin} are refused`))
      }
      this.requests.push({
        listener: kind,
        method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        headers: req.headers,
        body: Buffer.isBuffer(body) ? `<${body.length} bytes>` : body,
        bodyBytes: bodyBuffer.length,
      })
      const delay = kind === 'api' ? this.delayOf(method, url.pathname) : 0
      if (delay > 0) await new Promise((resolve) => setTimeout(resolve, delay))
      const forced = kind === 'api' ? this.takeForced(method, url.pathname) : null
      if (forced) return send(res, forced.status, forced.body, forced.headers)
      held = kind === 'api' ? this.takeHeld(method, url.pathname) : null
      const found = this.tables[kind].find(method, url.pathname)
      if (!found) {
        const status = this.tables[kind].knows(url.pathname) ? 405 : 404
        return send(res, status, failure(status, `${method} ${url.pathname} not served`))
      }
      const { route, params } = found
      const token = bearerOf(req)
      const user = this.userOf(token)
      if (kind === 'api' && route.options?.auth !== false && !user) {
        const status = this.unauthorizedStyle === 'status' ? 401 : 200
        return send(res, status, failure(401, '登录已过期'))
      }
      const query = Object.fromEntries(url.searchParams)
      const result = await route.handler({ req, res, method, path: url.pathname, query, params, body, bodyBuffer, token, user, state: this.state, cloud: this })
      const late = kind === 'api' ? this.delayOf(method, url.pathname, true) : 0
      if (late > 0) await new Promise((resolve) => setTimeout(resolve, late))
      // A route that streams its reply (a slow download) has answered by itself.
      if (res.headersSent) return
      if (result instanceof RawReply) return answer(result.status, result.body, result.headers)
      return answer(200, ok(result === undefined ? null : result))
    } catch (error) {
      if (error instanceof CloudError) return answer(error.status, failure(error.code, error.message, error.data))
      this.log(`[cloud] ${method} ${url.pathname} failed: ${error.stack || error}`)
      return answer(500, failure(500, 'stand-in fault'))
    }
  }

  acceptSocket(ws, req) {
    const url = new URL(req.url, 'http://127.0.0.1')
    const token = url.searchParams.get('token') || ''
    const user = this.userOf(token)
    const client = {
      ws,
      token,
      userId: user ? user.id : undefined,
      deviceId: url.searchParams.get('deviceId') || url.searchParams.get('device_id') || '',
      platform: url.searchParams.get('platform') || '',
    }
    this.sockets.add(client)
    ws.on('close', () => this.sockets.delete(client))
    ws.on('message', async (data) => {
      let message
      try {
        message = JSON.parse(String(data))
      } catch {
        return
      }
      this.socketMessages.push(message)
      const handler = this.socketHandlers.get(message && (message.action || message.type))
      if (!handler) return
      try {
        const answer = await handler(message, client, this)
        if (answer !== undefined && ws.readyState === 1) ws.send(JSON.stringify(answer))
      } catch (error) {
        this.log(`[cloud] socket ${message.action || message.type} failed: ${error.stack || error}`)
      }
    })
  }

  async start({ apiPort, storagePort, scanPort }) {
    this.servers = {
      api: http.createServer((req, res) => this.serve('api', req, res)),
      storage: http.createServer((req, res) => this.serve('storage', req, res)),
      scan: http.createServer((req, res) => this.serve('scan', req, res)),
    }
    this.wss = new WebSocketServer({ noServer: true })
    this.servers.api.on('upgrade', (req, socket, head) => {
      const url = new URL(req.url, 'http://127.0.0.1')
      if (url.pathname !== '/ws' || !this.userOf(url.searchParams.get('token') || '')) {
        socket.end('HTTP/1.1 401 Unauthorized\r\nConnection: close\r\n\r\n')
        return
      }
      this.wss.handleUpgrade(req, socket, head, (ws) => this.acceptSocket(ws, req))
    })
    try {
      this.ports.api = await listen(this.servers.api, apiPort, 'the API')
      this.ports.storage = await listen(this.servers.storage, storagePort, 'the storage')
      this.ports.scan = await listen(this.servers.scan, scanPort, 'the scan-login pages')
    } catch (error) {
      await this.stop()
      throw error
    }
    return this.ports
  }

  async stop() {
    for (const client of this.sockets) client.ws.terminate()
    this.sockets.clear()
    if (this.wss) this.wss.close()
    await Promise.all(
      Object.values(this.servers || {}).map(
        (server) =>
          new Promise((resolve) => {
            if (!server.listening) return resolve()
            server.closeAllConnections?.()
            server.close(() => resolve())
          }),
      ),
    )
  }
}

module.exports = { CloudService, CloudError, RawReply, ok, failure }
