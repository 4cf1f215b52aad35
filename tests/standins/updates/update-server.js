// The update server stand-in: serves the update manifest at "/pcapp/releases/latest.json" and the package it
// names, both on the storage origin, with a scenario that tests set through update(). The package is a
// small Debian package look-alike (only its first bytes matter to the host), signed with the test key.
'use strict'

const { randomKey, signatureFile } = require('./signing')

const manifestPath = '/pcapp/releases/latest.json'
const packagePrefix = '/pcapp/releases/'

const defaults = () => ({
  version: '3.3.0',
  notes: '新增：比分牌动画\n修复：直播中切换机位偶尔黑屏',
  pubDate: '2026-12-16T08:30:00+08:00',
  target: 'linux-x86_64',
  omit: [],                 // manifest fields left out: 'notes', 'pub_date', 'url', 'signature', 'platform'
  manifestStatus: 200,
  packageKind: 'deb',       // 'deb', 'exe', 'zip'
  packageBytes: 512 * 1024,
  signature: 'valid',       // 'valid', 'legacy', 'tampered-package', 'tampered-comment', 'other-key'
  signatureEncoding: 'base64',  // 'base64' or 'raw'
  packageStatus: 200,
  contentLength: true,
  chunkBytes: 32 * 1024,
  chunkDelayMs: 0,          // a slow download: the pause between chunks
})

function packageBytes(kind, size) {
  const head = { deb: '!<arch>\ndebian-binary   ', exe: 'MZ\x90\x00', zip: 'PK\x03\x04' }[kind] || ''
  const bytes = Buffer.alloc(Math.max(size, head.length))
  for (let i = 0; i < bytes.length; i++) bytes[i] = 97 + ((i * 7) % 26)
  bytes.write(head, 0, 'latin1')
  return bytes
}

class UpdateServer {
  constructor() {
    this.reset()
  }

  reset() {
    this.scenario = defaults()
    this.requests = []
    this.rebuild()
  }

  // Changes the scenario; unknown keys are refused so a test's typo does not pass silently.
  update(changes = {}) {
    const known = defaults()
    for (const key of Object.keys(changes)) if (!(key in known)) throw new Error(`unknown update scenario key ${key}`)
    Object.assign(this.scenario, changes)
    this.rebuild()
    return this.scenario
  }

  rebuild() {
    const s = this.scenario
    this.package = packageBytes(s.packageKind, s.packageBytes)
    const options = {}
    if (s.signature === 'legacy') options.legacy = true
    if (s.signature === 'other-key') options.key = randomKey()
    if (s.signature === 'tampered-comment') options.tamper = (parts) => { parts.trustedComment += ' (edited)' }
    const text = signatureFile(this.package, options)
    this.signature = s.signatureEncoding === 'raw' ? text : Buffer.from(text).toString('base64')
    if (s.signature === 'tampered-package') {
      this.package = Buffer.from(this.package)
      this.package[this.package.length - 1] ^= 1
    }
  }

  packageName() {
    const extension = { deb: 'amd64.deb', exe: 'x64-setup.exe', zip: 'x64.zip' }[this.scenario.packageKind]
    return `velko-live_${this.scenario.version}_${extension}`
  }

  manifest(origin) {
    const s = this.scenario
    const member = { url: `${origin}${packagePrefix}${this.packageName()}`, signature: this.signature }
    for (const field of ['url', 'signature']) if (s.omit.includes(field)) delete member[field]
    const manifest = { version: s.version, notes: s.notes, pub_date: s.pubDate, platforms: {} }
    if (!s.omit.includes('platform')) manifest.platforms[s.target] = member
    for (const field of ['notes', 'pub_date']) if (s.omit.includes(field)) delete manifest[field]
    return manifest
  }

  // Answers the request when it is one of the update paths; false otherwise.
  handle(req, res) {
    const url = new URL(req.url, 'http://stand-in')
    if (req.method !== 'GET') return false
    if (url.pathname === manifestPath) {
      this.requests.push({ path: url.pathname, headers: req.headers })
      const s = this.scenario
      if (s.manifestStatus !== 200) {
        res.writeHead(s.manifestStatus, { 'Content-Type': 'text/plain' })
        res.end('manifest unavailable')
        return true
      }
      const body = JSON.stringify(this.manifest(`http://${req.headers.host}`))
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) })
      res.end(body)
      return true
    }
    if (url.pathname === `${packagePrefix}${this.packageName()}`) {
      this.requests.push({ path: url.pathname, headers: req.headers })
      this.sendPackage(res)
      return true
    }
    return false
  }

  sendPackage(res) {
    const s = this.scenario
    if (s.packageStatus !== 200) {
      res.writeHead(s.packageStatus, { 'Content-Type': 'text/plain' })
      res.end('no such package')
      return
    }
    const headers = { 'Content-Type': 'application/octet-stream' }
    if (s.contentLength) headers['Content-Length'] = this.package.length
    res.writeHead(200, headers)
    const bytes = this.package
    let at = 0
    const next = () => {
      if (res.destroyed) return
      if (at >= bytes.length) return res.end()
      const piece = bytes.subarray(at, at + s.chunkBytes)
      at += piece.length
      res.write(piece)
      if (s.chunkDelayMs > 0) setTimeout(next, s.chunkDelayMs)
      else setImmediate(next)
    }
    next()
  }
}

module.exports = { UpdateServer, manifestPath }
