// A plain client of the running host's loopback hub, as a plugin connects: the benchmarks use it to ask
// for tool windows and to play the media server's side.
'use strict'

const path = require('node:path')
const WebSocket = require(require.resolve('ws', { paths: [path.join(__dirname, '..', 'tests', 'e2e')] }))

async function hubSocket(host) {
  const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
  const socket = new WebSocket(`ws://127.0.0.1:${/(\d+)$/.exec(line)[1]}/`)
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  return socket
}

module.exports = { hubSocket }
