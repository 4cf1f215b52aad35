// From a score press in the scorekeeper window to the console's score bar: the press posts the record,
// refreshes the window's figures and announces "match:data-changed"; the live director then reloads the
// match and its statistics and sends "match_update". Beside it, in the same run, the same change raised
// as "match:data-changed" from the main page (the live director alone, no window and no post).
// Run: node bench/scorekeeper_feed.js   (after tools/build.sh and npm ci in tests/e2e; BENCH_ROUNDS=n)
'use strict'

const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { execFile } = require('node:child_process')
const { repo, startDisplay, startHost, pageFor, waitFor } = require('../tests/e2e/support/host')
const { startCloud } = require('../tests/e2e/support/cloud')
const { signInThroughHost, waitForRoute } = require('../tests/e2e/support/session')
const { connectConsole } = require('../tests/standins/console-control')

const rounds = Number(process.env.BENCH_ROUNDS || 40)
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))]
function summary(name, samples) {
  const sorted = [...samples].sort((a, b) => a - b)
  const mean = sorted.reduce((sum, v) => sum + v, 0) / sorted.length
  const f = (v) => `${v.toFixed(1)} ms`
  console.log(`${name.padEnd(52)} median ${f(percentile(sorted, 50))}  p95 ${f(percentile(sorted, 95))}  mean ${f(mean)}  (n=${sorted.length})`)
}

const now = () => Number(process.hrtime.bigint()) / 1e6

async function main() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-bench-keeper-'))
  const controlPath = path.join(home, 'console.sock')
  const cloud = await startCloud()
  cloud.state.live.views['1001'].match_id = 201
  // Started, so every press records at once.
  cloud.state.matches.matches.find((m) => m.id === 201).currentPeriod = 'Q-1'
  const display = await startDisplay()
  const host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai' } })
  let control
  try {
    const main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
    const port = Number(line.match(/(\d+)$/)[1])
    await waitFor('the hall', () => main.$('[data-test="menu-openLive"]'), 60000)
    await main.click('[data-test="menu-openLive"]')
    control = await connectConsole(controlPath)
    await control.request({ op: 'wait', cmd: 'set_pro_certified', count: 1, timeout_ms: 60000 })
    await new Promise((resolve, reject) =>
      execFile(process.execPath, [path.join(repo, 'tools', 'open-plugin.js'), 'scorekeeper', '--port', String(port)], (e) => (e ? reject(e) : resolve())),
    )
    const keeper = await pageFor(host, 'scorekeeper')
    await waitFor('the home +1 button', () => keeper.$('[data-side="home"] [data-stat="point1"]'), 60000)

    const updates = async () => (await control.request({ op: 'state' })).state.received.filter((a) => a.cmd === 'match_update').length
    async function measure(raise) {
      const samples = []
      for (let i = 0; i < rounds + 5; i++) {
        const before = await updates()
        const started = now()
        await raise()
        const reply = await control.request({ op: 'wait', cmd: 'match_update', count: before + 1, timeout_ms: 30000 })
        if (!reply.ok) throw new Error('no match_update')
        if (i >= 5) samples.push(now() - started)
      }
      return samples
    }
    const press = () => keeper.evaluate(() => document.querySelector('[data-side="home"] [data-stat="point1"]').click())
    const announce = () =>
      main.evaluate(() =>
        window.__velko.invoke('emit_to_all_renderer', { channel: 'match:data-changed', data: { matchId: 201, kind: 'record', source: 'director' } }),
      )
    const pressed = await measure(press)
    const announced = await measure(announce)
    console.log(`score press to the console's match_update, ${rounds} rounds each (after 5 warm-up rounds)`)
    summary('scorekeeper press → post → refresh → announce → update', pressed)
    summary('"match:data-changed" from the main page (baseline)', announced)
  } finally {
    control?.close()
    await host.stop()
    await cloud.stop()
    await display.stop()
  }
}

main().catch((error) => {
  console.error(error)
  process.exit(1)
})
