// How fast a tool window opens, beside a bare Qt WebEngine window (bench/qt) in the same run, under a
// private Xvfb:
// - a hub client's "plugin:open" to the window shown with its route painted (the host shows a tool window
//   when its page reports "window-ready", after the route's first frame);
// - a page's createWindow (the "request-create-window" event) to the same;
// - the bare baseline: a second bare view's creation to its first paint.
// Each window is closed before the next opens. The machine may be shared: every figure is a median of
// BENCH_OPENS (default 6) opens, and only the ratio to the bare window of the same run means much.
// Run: node bench/tool_window_open.js   (after tools/build.sh and npm ci in tests/e2e and the cloud)
'use strict'

const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { startDisplay, startHost, pageFor, waitFor, appBinary, hubSocket } = require('../tests/e2e/support/host')
const { startCloud } = require('../tests/e2e/support/cloud')
const { signInThroughHost, waitForRoute } = require('../tests/e2e/support/session')

const bareBinary = path.join(path.dirname(path.dirname(appBinary)), 'bench', 'bench_bare_webengine')
const opens = Number(process.env.BENCH_OPENS || 6)
const progress = (text) => process.stderr.write(`[tool-window bench] ${text}\n`)

const median = (values) => {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b)
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN
}

// Wall-clock time (ms since the epoch) of a page's paint entry.
const paintAt = (page, name) =>
  waitFor(`${name} of the page`, () =>
    page.evaluate((entry) => {
      const found = performance.getEntriesByName(entry)[0]
      return found ? performance.timeOrigin + found.startTime : null
    }, name),
  30000, 20)

// The second bare view's page, read over its own DevTools socket: puppeteer does not attach to a page
// target that appears later in this engine, and would wait for ever.
async function devtoolsEval(devtools, url, expression) {
  const WebSocket = require(require.resolve('ws', { paths: [path.join(__dirname, '..', 'tests', 'e2e')] }))
  const target = await waitFor(`the page ${url}`, async () =>
    (await (await fetch(`${devtools}/json/list`)).json()).find((t) => t.type === 'page' && t.url === url), 30000, 10)
  const socket = new WebSocket(target.webSocketDebuggerUrl)
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  let id = 0
  const call = (method, params) => new Promise((resolve) => {
    const mine = ++id
    const onMessage = (data) => {
      const reply = JSON.parse(data)
      if (reply.id !== mine) return
      socket.off('message', onMessage)
      resolve(reply.result)
    }
    socket.on('message', onMessage)
    socket.send(JSON.stringify({ id: mine, method, params }))
  })
  try {
    return await waitFor(`${expression} in ${url}`, async () =>
      (await call('Runtime.evaluate', { expression, returnByValue: true }))?.result?.value ?? null, 30000, 10)
  } finally {
    socket.close()
    await fetch(`${devtools}/json/close/${target.id}`).catch(() => undefined)
  }
}

const firstPaintExpression =
  "(() => { const e = performance.getEntriesByName('first-paint')[0]; return e ? performance.timeOrigin + e.startTime : null })()"

async function bareOpens(display) {
  const times = []
  const bare = await startHost(display, { binary: bareBinary })
  try {
    const page = await waitFor('the bare page', async () => (await bare.browser.pages())[0], 30000, 50)
    await paintAt(page, 'first-paint')
    for (let i = 0; i < opens; i++) {
      const asked = Date.now()
      await page.evaluate((title) => window.bareReady.then((b) => b.openWindow(title)), `w${i}`)
      const painted = await devtoolsEval(`http://127.0.0.1:${bare.port}`, `qrc:///bare/w${i}`, firstPaintExpression)
      times.push(painted - asked)
    }
  } finally {
    await bare.stop()
  }
  return times
}


// Asks for the window, waits until the host shows it, closes it; the time from the request to shown.
async function openOnce(host, main, id, ask) {
  const shownLine = `[窗口] window-ready: 显示 ${id}`
  const shownBefore = host.linesMatching(shownLine).length
  const asked = Date.now() - host.started
  await ask()
  const shown = await waitFor(`${id} shown`, () => {
    const lines = host.linesMatching(shownLine)
    return lines.length > shownBefore ? lines[lines.length - 1] : null
  }, 30000, 5)
  const opened = await pageFor(host, id)
  await main.evaluate((name) => window.__velko.invoke('close_window', { name }), id)
  await waitFor(`${id} closed`, () => opened.isClosed(), 30000, 20)
  return shown.at - asked
}

// A spare view, where the host keeps one, is made again after each window takes it: wait for it so every
// open finds one (the host logs it once it is loaded). A host without one is waited for once.
const spareLine = /^\[窗口\] 备用视图就绪/
let hostKeepsSpares = true
async function spareReady(host, before) {
  if (!hostKeepsSpares) return
  const made = await waitFor('the spare view', () => host.linesMatching(spareLine).length > before, 15000, 20).catch(() => false)
  if (!made && host.linesMatching(spareLine).length === 0) hostKeepsSpares = false
}

async function appOpens(display) {
  const figures = { plugin: [], create: [] }
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-bench-toolwin-'))
  const host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: path.join(home, 'console.sock') } })
  try {
    const main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    await main.waitForSelector('[data-test="menu-openLive"]', { timeout: 60000 })
    const socket = await hubSocket(host)
    try {
      const pluginIds = ['games', 'camera-position', 'uploader']
      // The first window after signing in, not counted: the host has no spare view before it.
      const first = host.linesMatching(spareLine).length
      figures.first = await openOnce(host, main, 'assistant', () => socket.send(JSON.stringify({ type: 'plugin:open', pluginId: 'assistant', params: null })))
      progress(`first plugin:open assistant: ${figures.first} ms`)
      await spareReady(host, first)
      for (let i = 0; i < opens; i++) {
        const id = pluginIds[i % pluginIds.length]
        const spares = host.linesMatching(spareLine).length
        figures.plugin.push(
          await openOnce(host, main, id, () => socket.send(JSON.stringify({ type: 'plugin:open', pluginId: id, params: null }))),
        )
        await spareReady(host, spares)
        progress(`plugin:open ${id}: ${figures.plugin.at(-1)} ms`)
      }
      for (let i = 0; i < opens; i++) {
        const spares = host.linesMatching(spareLine).length
        // What the page's createWindow sends for the user centre.
        const args = { name: 'user-center', title: '用户中心', route: '/plugin/user-center', width: 560, height: 720, resizable: true, maximizable: false, minimizable: true }
        figures.create.push(await openOnce(host, main, 'user-center', () => main.evaluate((a) => window.__velko.emit('request-create-window', a), args)))
        await spareReady(host, spares)
        progress(`createWindow user-center: ${figures.create.at(-1)} ms`)
      }
    } finally {
      socket.close()
    }
  } finally {
    await host.stop()
    fs.rmSync(home, { recursive: true, force: true })
  }
  return figures
}

function row(label, app, bare) {
  const a = median(app)
  const b = median(bare)
  console.log(`  ${label.padEnd(40)} app ${a.toFixed(0).padStart(6)} ms   bare ${b.toFixed(0).padStart(6)} ms   ${(a / b).toFixed(2)}x`)
}

async function main() {
  const display = await startDisplay()
  const cloud = await startCloud()
  try {
    progress('bare window')
    const bare = await bareOpens(display)
    progress(`bare: ${bare.join(', ')} ms`)
    const app = await appOpens(display)
    console.log(`tool window opening, medians of ${opens} (bare: a second bare view's creation to its first paint)`)
    row('"plugin:open" to shown', app.plugin, bare)
    row('createWindow to shown', app.create, bare)
    row('the first after signing in (one)', [app.first], bare)
  } finally {
    await cloud.stop()
    await display.stop()
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error)
    process.exit(1)
  },
)
