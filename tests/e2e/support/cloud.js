// The stand-in cloud service for one test file, on the ports of the build's configured origins (so the
// host under test reaches it), in this process so tests can read and steer its state directly.
'use strict'

const path = require('node:path')
const { CloudService } = require('../../standins/cloud/server')
const { readOrigins, portsFromOrigins, buildOriginsFile } = require('../../standins/cloud/origins')

const repo = path.resolve(__dirname, '..', '..', '..')
const buildDir = process.env.BUILD_DIR ? path.resolve(process.env.BUILD_DIR) : path.join(repo, 'build')

// The origins the host was built with (written by the configure step).
const buildOrigins = () => readOrigins(buildOriginsFile(buildDir))

// Starts the service; `ports` overrides the build's (0 picks a free one, for tests of the service itself).
async function startCloud({ ports, seed } = {}) {
  const cloud = new CloudService({ log: (line) => process.stderr.write(line + '\n') })
  if (seed) for (const [area, value] of Object.entries(seed)) cloud.state[area] = structuredClone(value)
  await cloud.start(ports || portsFromOrigins(buildOrigins()))
  cloud.apiUrl = `http://127.0.0.1:${cloud.ports.api}`
  // Steers the service the way a test outside this process would: over its control routes.
  cloud.control = (name, body = {}) =>
    fetch(`${cloud.apiUrl}/__control/${name}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    }).then((response) => response.json())
  return cloud
}

module.exports = { startCloud, buildOrigins }
