#!/usr/bin/env node
// Starts the stand-in cloud service:
//   node tests/standins/cloud [--origins <build>/velko-origins.json] [--api-port N] [--storage-port N] [--scan-port N]
// Without options it reads $BUILD_DIR/velko-origins.json (default build/), else the loopback defaults.
// It ends with an error when a port is taken.
'use strict'

const path = require('node:path')
const { CloudService } = require('./server')
const { readOrigins, portsFromOrigins, buildOriginsFile } = require('./origins')

function parseArgs(argv) {
  const options = {}
  for (let i = 0; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]]
    if (value === undefined) throw new Error(`missing value for ${name}`)
    if (name === '--origins') options.origins = value
    else if (name === '--api-port') options.apiPort = Number(value)
    else if (name === '--storage-port') options.storagePort = Number(value)
    else if (name === '--scan-port') options.scanPort = Number(value)
    else throw new Error(`unknown option ${name}`)
  }
  return options
}

async function main() {
  const options = parseArgs(process.argv.slice(2))
  const originsFile = options.origins || buildOriginsFile(path.resolve(process.env.BUILD_DIR || 'build'))
  const ports = { ...portsFromOrigins(readOrigins(originsFile)) }
  for (const key of ['apiPort', 'storagePort', 'scanPort']) if (options[key] !== undefined) ports[key] = options[key]
  const cloud = new CloudService({ log: (line) => console.error(line) })
  const bound = await cloud.start(ports)
  console.log(`[cloud] API and WebSocket on http://127.0.0.1:${bound.api} (/ws), storage on ${bound.storage}, scan-login on ${bound.scan}`)
  const stop = () => cloud.stop().then(() => process.exit(0))
  process.on('SIGTERM', stop)
  process.on('SIGINT', stop)
}

main().catch((error) => {
  console.error(error.message)
  process.exit(1)
})
