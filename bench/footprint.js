// Start-up, memory, idle CPU and tool-window opening of the application, each beside a bare Qt WebEngine
// window (bench/qt) started the same way in the same run, over several starts under a private Xvfb:
// - start to "main:rendered" and to the sign-in view painted (its largest contentful paint);
// - RSS and PSS of the whole process tree at "main:rendered", after the hand-over and at 60 s;
// - CPU of the whole tree between 10 s and 60 s on the sign-in view, on the signed-in hall and with the
//   main window hidden during a broadcast (director console stand-in), in % of one core;
// - a tool window's "plugin:open" to the window shown with its route painted, beside a bare window's
//   creation to its first paint.
// The machine may be shared: every figure is a median, and only the ratio to the bare window of the same
// run means much. Run: node bench/footprint.js [--quick | --signin-only]   (after tools/build.sh and npm ci in
// tests/e2e)
// --quick: one start, idle CPU from 5 s to 15 s, two tool-window opens (a check that it runs, not figures).
// --signin-only: only the sign-in view's idle CPU beside the bare window's, with the application's share
// per process (host, renderer, ...) and the host's busiest threads (default 10 s to 35 s after start).
// BENCH_STARTS (default 3), BENCH_IDLE_FROM / BENCH_IDLE_TO (seconds, default 10 / 60), BENCH_OPENS (5)
// override either; VELKO_SCENE_GRAPH is passed to the application. Progress goes to standard error.
'use strict'

const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { startDisplay, startHost, pageFor, sleep, waitFor, appBinary, descendants, hubSocket } = require('../tests/e2e/support/host')
const { startCloud } = require('../tests/e2e/support/cloud')
const { signInThroughHost, waitForRoute } = require('../tests/e2e/support/session')
const { ticksPerSecond, treeTicks, cpuPercent } = require('./process-tree')

const bareBinary = path.join(path.dirname(path.dirname(appBinary)), 'bench', 'bench_bare_webengine')
const quick = process.argv.includes('--quick')
const signInOnly = process.argv.includes('--signin-only')
const starts = Number(process.env.BENCH_STARTS || (quick ? 1 : 3))
const idleFrom = Number(process.env.BENCH_IDLE_FROM || (quick ? 5 : 10)) * 1000
const idleTo = Number(process.env.BENCH_IDLE_TO || (quick ? 15 : signInOnly ? 35 : 60)) * 1000
const opens = Number(process.env.BENCH_OPENS || (quick ? 2 : 5))
// A step that takes longer than this has hung: the run ends naming it instead of waiting for ever.
const stepLimitMs = idleTo + 180000
const benchStarted = Date.now()
// VELKO_SCENE_GRAPH given to the benchmark goes to the application (gl: the figures before the software path).
const appEnv = process.env.VELKO_SCENE_GRAPH ? { VELKO_SCENE_GRAPH: process.env.VELKO_SCENE_GRAPH } : {}

const elapsed = () => `${((Date.now() - benchStarted) / 1000).toFixed(0)} s`
const note = (text) => process.stderr.write(`[${elapsed()}] ${text}\n`)

// Hosts still running, stopped by the run's end however it ends (a step given up on leaves its host).
const running = new Set()
async function launch(display, options) {
  const host = await startHost(display, options)
  running.add(host)
  const stop = host.stop
  host.stop = async () => {
    running.delete(host)
    await stop()
  }
  return host
}

// Each step says when it starts, and one that hangs ends the run with its name instead of waiting for ever.
async function step(name, work) {
  note(name)
  let timer
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${name}: not done after ${stepLimitMs / 1000} s`)), stepLimitMs)
  })
  try {
    return await Promise.race([work(), late])
  } finally {
    clearTimeout(timer)
  }
}

const median = (values) => {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b)
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN
}

function treeMemory(rootPid) {
  let rss = 0
  let pss = 0
  for (const pid of [rootPid, ...descendants(rootPid)]) {
    try {
      rss += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1])
      pss += Number(/Pss:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1])
    } catch {}
  }
  return { rss: rss / 1024, pss: pss / 1024 }
}

// What a process of the tree is: the host itself, or Chromium's --type (renderer, utility, ...), or its name.
function processKind(pid, rootPid) {
  if (pid === rootPid) return 'host'
  try {
    const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')
    const type = args.find((a) => a.startsWith('--type='))
    return type ? type.slice('--type='.length) : path.basename(args[0])
  } catch {
    return 'gone'
  }
}

// CPU ticks of the tree's processes by kind, and of the host's threads by name.
function detailedTicks(rootPid) {
  const kinds = new Map()
  for (const [pid, value] of treeTicks(rootPid)) {
    const kind = processKind(pid, rootPid)
    kinds.set(kind, (kinds.get(kind) ?? 0) + value)
  }
  const threads = new Map()
  try {
    for (const tid of fs.readdirSync(`/proc/${rootPid}/task`)) {
      try {
        const stat = fs.readFileSync(`/proc/${rootPid}/task/${tid}/stat`, 'utf8')
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
        threads.set(name, (threads.get(name) ?? 0) + Number(fields[11]) + Number(fields[12]))
      } catch {}
    }
  } catch {}
  return { kinds, threads }
}

// CPU of the tree from `fromMs` to `toMs` after `origin` (a Date.now() value), and its memory at the end.
async function idleWindow(pid, origin, fromMs = idleFrom, toMs = idleTo) {
  await sleep(Math.max(0, origin + fromMs - Date.now()))
  const before = treeTicks(pid)
  const t0 = Date.now()
  await sleep(Math.max(0, origin + toMs - Date.now()))
  const cpu = cpuPercent(before, treeTicks(pid), (Date.now() - t0) / 1000)
  return { cpu, memory: treeMemory(pid) }
}

const paintAt = (page, name) =>
  waitFor(name, () =>
    page.evaluate((entryName) => {
      const entry = performance.getEntriesByType('paint').find((e) => e.name === entryName)
      return entry ? performance.timeOrigin + entry.startTime : null
    }, name),
  30000, 20)

// The sign-in view's largest contentful paint, in wall-clock ms.
const largestPaintAt = (page) =>
  page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const entries = list.getEntries()
      const last = entries[entries.length - 1]
      resolve(performance.timeOrigin + (last.renderTime || last.loadTime || last.startTime))
    }).observe({ type: 'largest-contentful-paint', buffered: true })
  }))

// The scripts a window has loaded: its entry and every module the build's preloading named (the start
// bundle, the route's chunk, and the areas' texts, which the main window loads once it has painted); sizes
// from the packed files in dist/.
const distAssets = path.join(__dirname, '..', 'dist', 'assets')
async function loadedScripts(page) {
  const names = await page.evaluate(() =>
    [...document.querySelectorAll('script[src], link[rel="modulepreload"]')].map((node) => (node.src || node.href).split('/').pop()))
  return [...new Set(names)].map((name) => ({ name, bytes: fs.statSync(path.join(distAssets, name)).size }))
}

const onlyMainLeft = (host) => waitFor('the hand-over', async () => (await host.browser.pages()).length === 1, 30000, 50)

async function appSignInStart(display, figures) {
  const host = await launch(display, { standins: true, env: appEnv })
  try {
    const { at: rendered } = await host.waitForLine('[引导] 收到 main:rendered 信号', 30000)
    figures.memRendered.push(treeMemory(host.child.pid))
    figures.rendered.push(rendered)
    const main = await pageFor(host, 'main')
    await main.waitForSelector('.login-box', { timeout: 30000 })
    figures.signInPainted.push((await largestPaintAt(main)) - host.started)
    await onlyMainLeft(host)
    await sleep(1000)
    figures.memHandOver.push(treeMemory(host.child.pid))
    figures.scripts = await loadedScripts(main)
    const idle = await idleWindow(host.child.pid, host.started)
    figures.cpuSignIn.push(idle.cpu)
    figures.mem60.push(idle.memory)
  } finally {
    await host.stop()
  }
}

async function bareStart(display, figures) {
  const bare = await launch(display, { binary: bareBinary })
  try {
    const page = await waitFor('the bare page', async () => (await bare.browser.pages())[0], 30000, 50)
    figures.paint.push((await paintAt(page, 'first-paint')) - bare.started)
    figures.memRendered.push(treeMemory(bare.child.pid))
    await sleep(1000)
    figures.memHandOver.push(treeMemory(bare.child.pid))
    const idle = await idleWindow(bare.child.pid, bare.started)
    figures.cpuIdle.push(idle.cpu)
    figures.mem60.push(idle.memory)
    // A second bare window, from the request to its first paint.
    for (let i = 0; i < opens; i++) {
      const known = new Set(bare.browser.targets())
      const asked = Date.now()
      await page.evaluate((title) => window.bareReady.then((b) => b.openWindow(title)), `w${i}`)
      // The new view's page is the one target that was not there before the request.
      const target = await bare.browser.waitForTarget((t) => t.type() === 'page' && !known.has(t), { timeout: 30000 })
      const opened = await target.page()
      figures.open.push((await paintAt(opened, 'first-paint')) - asked)
      await page.evaluate(() => window.bareReady.then((b) => b.closeOpened()))
      await waitFor('the second bare window closed', async () => (await bare.browser.pages()).length === 1, 30000, 50)
    }
  } finally {
    await bare.stop()
  }
}

// The sign-in view idle, with where its CPU goes.
async function appSignInIdle(display, figures) {
  const host = await startHost(display, { standins: true, env: appEnv })
  try {
    const main = await pageFor(host, 'main')
    await main.waitForSelector('.login-box', { timeout: 30000 })
    await onlyMainLeft(host)
    await sleep(Math.max(0, host.started + idleFrom - Date.now()))
    const before = treeTicks(host.child.pid)
    const detailBefore = detailedTicks(host.child.pid)
    const t0 = Date.now()
    await sleep(Math.max(0, host.started + idleTo - Date.now()))
    const seconds = (Date.now() - t0) / 1000
    const after = treeTicks(host.child.pid)
    const detailAfter = detailedTicks(host.child.pid)
    figures.cpuSignIn.push(cpuPercent(before, after, seconds))
    const share = (a, b) => new Map([...a].map(([key, value]) => [key, ((value - (b.get(key) ?? 0)) / ticksPerSecond / seconds) * 100]))
    figures.detail.push({ kinds: share(detailAfter.kinds, detailBefore.kinds), threads: share(detailAfter.threads, detailBefore.threads) })
  } finally {
    await host.stop()
  }
}

async function bareIdle(display, figures) {
  const bare = await startHost(display, { binary: bareBinary })
  try {
    await waitFor('the bare page', async () => (await bare.browser.pages())[0], 30000, 50)
    const idle = await idleWindow(bare.child.pid, bare.started)
    figures.cpuIdle.push(idle.cpu)
  } finally {
    await bare.stop()
  }
}

async function signInOnlyMain() {
  const load = os.loadavg()[0]
  const display = await startDisplay()
  const app = { cpuSignIn: [], detail: [] }
  const bare = { cpuIdle: [] }
  try {
    for (let round = 0; round < starts; round++) {
      await appSignInIdle(display, app)
      await bareIdle(display, bare)
      console.log(`  start ${round + 1}: sign-in ${app.cpuSignIn[round].toFixed(1)} %, bare ${bare.cpuIdle[round].toFixed(1)} %`)
    }
  } finally {
    await display.stop()
  }
  console.log(`medians of ${starts} starts; load average ${load.toFixed(1)} at the start, ${os.loadavg()[0].toFixed(1)} at the end, ${os.cpus().length} cores`)
  console.log(`CPU of the process tree, ${idleFrom / 1000} s to ${idleTo / 1000} s after start (% of one core)`)
  row('sign-in view (bare: its one window idle)', app.cpuSignIn, bare.cpuIdle, '%', 1)
  const medianOf = (field) => {
    const keys = new Set(app.detail.flatMap((d) => [...d[field].keys()]))
    return [...keys].map((key) => [key, median(app.detail.map((d) => d[field].get(key) ?? 0))]).sort((a, b) => b[1] - a[1])
  }
  console.log('  the sign-in view by process (zygote: the renderers, forked from it): ' + medianOf('kinds').map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', '))
  console.log('  the host\'s busiest threads: ' + medianOf('threads').slice(0, 5).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', '))
}


async function appSignedIn(display, cloud, figures, { broadcast }) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-bench-footprint-'))
  const host = await launch(display, { home, standins: true, env: { ...appEnv, STANDIN_CONTROL: path.join(home, 'console.sock') } })
  try {
    const main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    await main.waitForSelector('[data-test="menu-openLive"]', { timeout: 60000 })
    await onlyMainLeft(host)
    if (!broadcast) {
      const idle = await idleWindow(host.child.pid, Date.now(), idleFrom, idleTo)
      figures.cpuHall.push(idle.cpu)
      // Tool windows, each opened the way a plugin asks and closed again before the next.
      const socket = await hubSocket(host)
      try {
        const ids = ['games', 'camera-position', 'uploader']
        for (let i = 0; i < opens; i++) {
          const id = ids[i % ids.length]
          const shownBefore = host.linesMatching(`[窗口] window-ready: 显示 ${id}`).length
          const asked = Date.now() - host.started
          socket.send(JSON.stringify({ type: 'plugin:open', pluginId: id, params: null }))
          const shown = await waitFor(`${id} shown`, () => {
            const lines = host.linesMatching(`[窗口] window-ready: 显示 ${id}`)
            return lines.length > shownBefore ? lines[lines.length - 1] : null
          }, 30000, 10)
          figures.open.push(shown.at - asked)
          // The window's own page, not a count of pages: signed in, the host keeps a spare view as well.
          const opened = await pageFor(host, id)
          await main.evaluate((name) => window.__velko.invoke('close_window', { name }), id)
          await waitFor(`${id} closed`, () => opened.isClosed(), 30000, 50)
        }
      } finally {
        socket.close()
      }
    } else {
      await main.click('[data-test="menu-openLive"]')
      await host.waitForLine(/^\[VelkoDirector\] /, 60000)
      const idle = await idleWindow(host.child.pid, Date.now(), idleFrom, idleTo)
      figures.cpuBroadcast.push(idle.cpu)
    }
  } finally {
    await host.stop()
    fs.rmSync(home, { recursive: true, force: true })
  }
}

function row(label, app, bare, unit, digits = 0) {
  const a = median(app)
  const b = median(bare)
  const ratio = Number.isFinite(a / b) && b > 0 ? `${(a / b).toFixed(2)}x` : '-'
  console.log(`  ${label.padEnd(50)} app ${a.toFixed(digits).padStart(7)} ${unit}   bare ${b.toFixed(digits).padStart(7)} ${unit}   ${ratio}`)
}

async function main() {
  const load = os.loadavg()[0]
  const cloud = await startCloud()
  const display = await startDisplay()
  const app = { rendered: [], signInPainted: [], memRendered: [], memHandOver: [], mem60: [], cpuSignIn: [], cpuHall: [], cpuBroadcast: [], open: [] }
  const bare = { paint: [], memRendered: [], memHandOver: [], mem60: [], cpuIdle: [], open: [] }
  try {
    for (let round = 0; round < starts; round++) {
      const of = `start ${round + 1}/${starts}`
      await step(`${of}: the application to the sign-in view`, () => appSignInStart(display, app))
      await step(`${of}: the bare window`, () => bareStart(display, bare))
      await step(`${of}: the signed-in hall and its tool windows`, () => appSignedIn(display, cloud, app, { broadcast: false }))
      await step(`${of}: a broadcast with the main window hidden`, () => appSignedIn(display, cloud, app, { broadcast: true }))
    }
  } finally {
    for (const host of running) await host.stop().catch(() => undefined)
    await display.stop()
    await cloud.stop()
  }
  const rss = (list) => list.map((m) => m.rss)
  const pss = (list) => list.map((m) => m.pss)
  console.log(`medians of ${starts} starts, ${opens} tool-window opens per start; load average ${load.toFixed(1)} at the start, ${os.loadavg()[0].toFixed(1)} at the end, ${os.cpus().length} cores`)
  console.log('start (ms since the process started; bare: its first paint)')
  row('start to "main:rendered"', app.rendered, bare.paint, 'ms')
  row('start to the sign-in view painted', app.signInPainted, bare.paint, 'ms')
  // In the order the page asked for them: the entry and the start bundle, then the sign-in route's chunks.
  const kib = (scripts) => (scripts.reduce((sum, s) => sum + s.bytes, 0) / 1024).toFixed(1)
  const scripts = app.scripts || []
  const areaTexts = scripts.filter((s) => s.name.startsWith('catalogue-area-source'))
  const ours = scripts.filter((s) => !areaTexts.includes(s))
  const routeAt = ours.findIndex((s) => s.name.startsWith('Login-'))
  const [start, route] = [ours.slice(0, routeAt), ours.slice(routeAt)]
  console.log(`  scripts: start bundle ${kib(start)} KiB (${start.map((s) => `${s.name} ${kib([s])}`).join(', ')}),` +
    ` the sign-in route ${kib(route)} KiB, the areas' texts (after the first paint) ${kib(areaTexts)} KiB`)
  console.log('memory of the process tree (MiB)')
  row('RSS at "main:rendered" (bare: first paint)', rss(app.memRendered), rss(bare.memRendered), 'MiB')
  row('PSS at "main:rendered"', pss(app.memRendered), pss(bare.memRendered), 'MiB')
  row('RSS after the hand-over (bare: +1 s)', rss(app.memHandOver), rss(bare.memHandOver), 'MiB')
  row('PSS after the hand-over', pss(app.memHandOver), pss(bare.memHandOver), 'MiB')
  row(`RSS at ${idleTo / 1000} s`, rss(app.mem60), rss(bare.mem60), 'MiB')
  row(`PSS at ${idleTo / 1000} s`, pss(app.mem60), pss(bare.mem60), 'MiB')
  console.log(`CPU of the process tree, ${idleFrom / 1000} s to ${idleTo / 1000} s (% of one core; bare: its one window idle)`)
  row('sign-in view', app.cpuSignIn, bare.cpuIdle, '%', 1)
  row('signed-in hall', app.cpuHall, bare.cpuIdle, '%', 1)
  row('main window hidden during a broadcast', app.cpuBroadcast, bare.cpuIdle, '%', 1)
  console.log('tool window (ms)')
  row('"plugin:open" to shown (bare: creation to paint)', app.open, bare.open, 'ms')
}

(signInOnly ? signInOnlyMain : main)().catch((error) => {
  console.error(error)
  process.exit(1)
})
