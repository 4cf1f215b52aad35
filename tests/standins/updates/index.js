#!/usr/bin/env node
// Runs the update server stand-in on its own: node tests/standins/updates --port N
// POST /__control/update with a JSON scenario changes what it serves; POST /__control/update-reset restores
// the defaults; GET /__control/update-requests lists what the host fetched.
'use strict'

const http = require('node:http')
const { UpdateServer } = require('./update-server')

function readJson(req) {
  return new Promise((resolve, reject) => {
    const chunks = []
    req.on('data', (chunk) => chunks.push(chunk))
    req.on('end', () => {
      try {
        resolve(chunks.length ? JSON.parse(Buffer.concat(chunks).toString('utf8')) : {})
      } catch (error) {
        reject(error)
      }
    })
  })
}

function startUpdateServer(port = 0) {
  const updates = new UpdateServer()
  const server = http.createServer(async (req, res) => {
    try {
      if (req.method === 'POST' && req.url === '/__control/update') {
        const scenario = updates.update(await readJson(req))
        res.writeHead(200, { 'Content-Type': 'application/json' })
        return res.end(JSON.stringify(scenario))
      }
      if (req.method === 'POST' && req.url === '/__control/update-reset') {
        updates.reset()
        res.writeHead(200)
        return res.end()
      }
      if (req.method === 'GET' && req.url === '/__control/update-requests') {
        res.writeHead(200, { 'Content-Type': 'application/json' })
        return res.end(JSON.stringify(updates.requests))
      }
      if (!updates.handle(req, res)) {
        res.writeHead(404)
        res.end('not found')
      }
    } catch (error) {
      res.writeHead(400, { 'Content-Type': 'text/plain' })
      res.end(error.message)
    }
  })
  return new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(port, '127.0.0.1', () => resolve({ server, updates, port: server.address().port }))
  })
}

if (require.main === module) {
  const at = process.argv.indexOf('--port')
  const port = at >= 0 ? Number(process.argv[at + 1]) : 0
  startUpdateServer(port).then(({ port: bound }) => console.log(`[updates] serving on http://127.0.0.1:${bound}`), (error) => {
    console.error(error.message)
    process.exit(1)
  })
}

module.exports = { startUpdateServer }
