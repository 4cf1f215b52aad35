// The ports the stand-in listens on come from the build's configured origins, so each build (and each
// worktree) runs against its own stand-in.
'use strict'

const fs = require('node:fs')
const path = require('node:path')

const defaults = {
  cloudApiOrigin: 'http://127.0.0.1:18080',
  storageOrigin: 'http://127.0.0.1:18081',
  scanLoginOrigin: 'http://127.0.0.1:18082',
}

function portOf(origin) {
  const url = new URL(origin)
  return Number(url.port || (url.protocol === 'https:' ? 443 : 80))
}

// The build writes its origins to <build>/velko-origins.json at configure time.
function readOrigins(file) {
  if (file && fs.existsSync(file)) return { ...defaults, ...JSON.parse(fs.readFileSync(file, 'utf8')) }
  return { ...defaults }
}

function portsFromOrigins(origins) {
  return {
    apiPort: portOf(origins.cloudApiOrigin),
    storagePort: portOf(origins.storageOrigin),
    scanPort: portOf(origins.scanLoginOrigin),
  }
}

const buildOriginsFile = (buildDir) => path.join(buildDir, 'velko-origins.json')

module.exports = { defaults, readOrigins, portsFromOrigins, buildOriginsFile }
