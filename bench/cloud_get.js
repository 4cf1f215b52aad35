// One cloud GET ("/user/profile", signed in) three ways in one run against the stand-in cloud: from the
// main window's page through the bridge and the host's HTTP client (with the headers, "_" stamp and reply
// decoding the pages' cloud client does), and with curl from the shell (its own transfer time, and the
// wall time including starting the process).
// Run: node bench/cloud_get.js   (after tools/build.sh and npm ci in tests/e2e)
'use strict'

const { execFile } = require('node:child_process')
const { promisify } = require('node:util')

// Asynchronous: the stand-in runs in this process and must keep serving while curl waits for it.
const run = promisify(execFile)
const { startDisplay, startHost, pageFor } = require('../tests/e2e/support/host')
const { startCloud } = require('../tests/e2e/support/cloud')
const { signIn } = require('../tests/e2e/support/session')

const rounds = Number(process.env.BENCH_ROUNDS || 300)

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))]
function summary(name, samples) {
  const sorted = [...samples].sort((a, b) => a - b)
  const mean = sorted.reduce((sum, v) => sum + v, 0) / sorted.length
  const f = (v) => `${v.toFixed(3)} ms`
  console.log(`${name.padEnd(44)} median ${f(percentile(sorted, 50))}  p95 ${f(percentile(sorted, 95))}  mean ${f(mean)}  (n=${sorted.length})`)
}

async function main() {
  const display = await startDisplay()
  const cloud = await startCloud()
  const host = await startHost(display)
  try {
    const page = await pageFor(host, 'main')
    const account = await signIn(page, cloud)
    const url = `${cloud.apiUrl}/user/profile`

    const viaHost = await page.evaluate(
      async (address, token, count) => {
        const samples = []
        for (let i = 0; i < count + 20; i++) {
          const started = performance.now()
          const reply = await window.__velko.shell('http.fetch', {
            id: 900000 + i,
            method: 'GET',
            url: `${address}?_=${Date.now()}`,
            headers: [['Content-Type', 'application/json'], ['Origin', new URL(address).origin], ['X-Platform', 'pc'],
              ['X-Device-Id', 'bench'], ['Authorization', `Bearer ${token}`]],
            body: null,
          })
          const text = new TextDecoder().decode(Uint8Array.from(atob(reply.body), (c) => c.charCodeAt(0)))
          if (JSON.parse(text).code !== 0) throw new Error(text)
          if (i >= 20) samples.push(performance.now() - started)
        }
        return samples
      },
      url,
      account.token,
      rounds,
    )

    const curlOwn = []
    const curlWall = []
    for (let i = 0; i < rounds; i++) {
      const started = process.hrtime.bigint()
      const { stdout: out } = await run('curl', ['-s', '-o', '/dev/null', '-w', '%{time_total}', '-H', `Authorization: Bearer ${account.token}`,
        '-H', `Origin: ${cloud.apiUrl}`, '-H', 'X-Platform: pc', `${url}?_=${Date.now()}`])
      curlWall.push(Number(process.hrtime.bigint() - started) / 1e6)
      curlOwn.push(Number(out) * 1000)
    }

    console.log(`cloud GET /user/profile against the stand-in, ${rounds} rounds each`)
    summary('page → bridge → host HTTP client → reply', viaHost)
    summary('curl, its own transfer time (baseline)', curlOwn)
    summary('curl, wall time with process start', curlWall)
  } finally {
    await host.stop()
    await cloud.stop()
    await display.stop()
  }
}

main().catch((error) => {
  console.error(error)
  process.exit(1)
})
