#!/usr/bin/env node
// Asks the running application to open one of its tool windows, the way a plugin does: a hub client
// sends "plugin:open" and the main window opens the window.
//   node tools/open-plugin.js games             the competitions manager
//   node tools/open-plugin.js camera-position   the camera positions
//   node tools/open-plugin.js <id> --port N     when the hub's port is known ("[WebSocket] 服务器已启动，端口: N")
//   node tools/open-plugin.js material-designer --params '{"load":"11"}'   with the request's parameters
// Without --port it reads the port from the command line of the media server the application started.
'use strict'

const fs = require('node:fs')
const path = require('node:path')

const repo = path.resolve(__dirname, '..')

function loadWs() {
  for (const dir of ['tests/e2e', 'tests/standins/cloud', 'pages']) {
    try {
      return require(require.resolve('ws', { paths: [path.join(repo, dir)] }))
    } catch {}
  }
  throw new Error('the ws package is missing: run bash tools/setup.sh first')
}

// The hub port of every running media server started by an application: its "--port" argument.
function hubPorts() {
  const ports = []
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    let argv
    try {
      argv = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')
    } catch {
      continue
    }
    if (path.basename(argv[0] || '') !== 'velko-server') continue
    const at = argv.indexOf('--port')
    if (at >= 0 && /^\d+$/.test(argv[at + 1] || '')) ports.push(Number(argv[at + 1]))
  }
  return ports
}

function parseArgs(argv) {
  const options = { pluginId: '', port: 0, params: null }
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--port') options.port = Number(argv[++i])
    else if (argv[i] === '--params') {
      try {
        options.params = JSON.parse(argv[++i] ?? '')
      } catch {
        throw new Error('--params needs a JSON text')
      }
    }
    else if (!options.pluginId) options.pluginId = argv[i]
    else throw new Error(`unexpected argument ${argv[i]}`)
  }
  if (!options.pluginId) throw new Error("usage: node tools/open-plugin.js <plugin id> [--port N] [--params '<json>']")
  if (options.port && !(Number.isInteger(options.port) && options.port > 0 && options.port < 65536)) throw new Error('--port needs a port number')
  return options
}

async function main() {
  const { pluginId, port: given, params } = parseArgs(process.argv.slice(2))
  let port = given
  if (!port) {
    const found = hubPorts()
    if (found.length === 0) throw new Error('no running application found; start it with bash tools/run-app.sh, or pass --port N')
    if (found.length > 1) throw new Error(`several applications are running (hub ports ${found.join(', ')}); pass --port N`)
    port = found[0]
  }
  const WebSocket = loadWs()
  const socket = new WebSocket(`ws://127.0.0.1:${port}/`)
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  socket.send(JSON.stringify({ type: 'plugin:open', pluginId, params }), () => {
    console.log(`[open-plugin] asked the application on hub port ${port} to open "${pluginId}"`)
    socket.close()
  })
}

main().catch((error) => {
  console.error(`[open-plugin] ${error.message}`)
  process.exit(1)
})
