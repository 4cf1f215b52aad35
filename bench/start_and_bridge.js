// Shell figures beside a bare Qt WebEngine window started the same way, in one run under a private Xvfb:
// the page-to-host call round trip, the time from process start to the main window's first paint, and the
// resident memory of the whole process tree with the two start windows open.
// Run: node bench/start_and_bridge.js   (after tools/build.sh and npm ci in tests/e2e)
'use strict'

const fs = require('node:fs')
const path = require('node:path')
const { startDisplay, startHost, pageFor, sleep, waitFor, appBinary, descendants } = require('../tests/e2e/support/host')

const bareBinary = path.join(path.dirname(path.dirname(appBinary)), 'bench', 'bench_bare_webengine')
const starts = Number(process.env.BENCH_STARTS || 5)
const calls = Number(process.env.BENCH_CALLS || 10000)

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)]
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))]
const ms = (value) => `${value.toFixed(3)} ms`

function treeMemory(rootPid) {
  let rss = 0
  let pss = 0
  let count = 0
  for (const pid of [rootPid, ...descendants(rootPid)]) {
    try {
      rss += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1])
      pss += Number(/Pss:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1])
      count++
    } catch {}
  }
  return { rssMiB: rss / 1024, pssMiB: pss / 1024, processes: count }
}

async function firstPaint(page) {
  return waitFor('first paint', () =>
    page.evaluate(() => {
      const entry = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint')
      return entry ? performance.timeOrigin + entry.startTime : null
    }),
  30000, 20)
}

// The page's navigation milestones, in ms since the process was started: the document's request, its
// scripts run (DOMContentLoaded ends once the start bundle has been evaluated) and its first paint.
async function milestones(page, started) {
  const at = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0]
    const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint')
    const o = performance.timeOrigin
    return { navigation: o, request: o + nav.requestStart, scripts: o + nav.domContentLoadedEventEnd, paint: paint ? o + paint.startTime : NaN }
  })
  return Object.fromEntries(Object.entries(at).map(([name, value]) => [name, value - started]))
}

async function timeCalls(page, callExpression) {
  return page.evaluate(async (count, expression) => {
    const call = new Function(`return ${expression}`)
    for (let i = 0; i < 200; i++) await call()  // warm-up
    const times = new Float64Array(count)
    for (let i = 0; i < count; i++) {
      const start = performance.now()
      await call()
      times[i] = performance.now() - start
    }
    return Array.from(times)
  }, calls, callExpression)
}

async function main() {
  const display = await startDisplay()
  const figures = {
    shell: { paint: [], rendered: [], phases: [], memory: null, calls: null },
    bare: { paint: [], phases: [], memory: null, calls: null },
  }
  try {
    for (let round = 0; round < starts; round++) {
      // The media server stand-in never connects: the launch window stays for 5 s, long enough to weigh both.
      const host = await startHost(display, { mediaServer: 'hold' })
      try {
        const mainPage = await pageFor(host, 'main')
        figures.shell.paint.push((await firstPaint(mainPage)) - host.started)
        figures.shell.rendered.push((await host.waitForLine('[引导] 收到 main:rendered 信号')).at)
        figures.shell.phases.push(await milestones(mainPage, host.started))
        if (round === starts - 1) {
          await pageFor(host, 'launch')
          await sleep(1000)
          figures.shell.memory = treeMemory(host.child.pid)
          // Timed once the hand-over is over, so the figures are the bridge's and not the window changes'.
          await host.waitForLine(/^\[引导\] 两个信号均已就绪/, 30000)
          await sleep(1000)
          figures.shell.calls = await timeCalls(mainPage, "window.__velko.invoke('get_current_window_name')")
        }
      } finally {
        await host.stop()
      }

      const bare = await startHost(display, { binary: bareBinary })
      try {
        const page = await waitFor('the bare page', async () => (await bare.browser.pages())[0], 30000, 50)
        figures.bare.paint.push((await firstPaint(page)) - bare.started)
        figures.bare.phases.push(await milestones(page, bare.started))
        if (round === starts - 1) {
          await sleep(1000)
          figures.bare.memory = treeMemory(bare.child.pid)
          figures.bare.calls = await timeCalls(page, "window.bareCall('main')")
        }
      } finally {
        await bare.stop()
      }
    }
  } finally {
    await display.stop()
  }

  console.log(`page-to-host call round trip, ${calls} sequential calls`)
  for (const [name, label] of [['shell', 'shell bridge invoke (dispatcher)'], ['bare', 'bare QWebChannel call']]) {
    const sorted = figures[name].calls.slice().sort((a, b) => a - b)
    const mean = sorted.reduce((sum, value) => sum + value, 0) / sorted.length
    // The page's clock is coarsened to 0.1 ms; the mean shows what the median rounds away.
    console.log(`  ${label.padEnd(34)} median ${ms(percentile(sorted, 50))}  p99 ${ms(percentile(sorted, 99))}  mean ${ms(mean)}`)
  }
  console.log(`process start to the main window's first paint, ${starts} starts`)
  for (const [name, label] of [['shell', 'shell (hidden main window)'], ['bare', 'bare Qt WebEngine window']]) {
    const sorted = figures[name].paint.slice().sort((a, b) => a - b)
    console.log(`  ${label.padEnd(34)} median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms  min ${sorted[0].toFixed(0)} ms  max ${sorted[sorted.length - 1].toFixed(0)} ms`)
  }
  const rendered = figures.shell.rendered.slice().sort((a, b) => a - b)
  console.log(`  ${'shell: main:rendered at the host'.padEnd(34)} median ${rendered[Math.floor(rendered.length / 2)].toFixed(0)} ms  min ${rendered[0].toFixed(0)} ms  max ${rendered[rendered.length - 1].toFixed(0)} ms`)
  // Where the time goes: the window's page starts navigating, asks for its document, has run its scripts
  // and paints; the shell's page then loads its route's view and reports main:rendered.
  console.log(`where the main window's time goes, medians of ${starts} starts (ms since the process started)`)
  for (const [name, label] of [['shell', 'shell main window'], ['bare', 'bare window']]) {
    const phase = (key) => median(figures[name].phases.map((p) => p[key]).filter((v) => !Number.isNaN(v)))
    const parts = ['navigation', 'request', 'scripts', 'paint'].map((key) => `${key} ${phase(key).toFixed(0)}`)
    if (name === 'shell') parts.push(`main:rendered ${median(figures.shell.rendered).toFixed(0)}`)
    console.log(`  ${label.padEnd(34)} ${parts.join('  ')}`)
  }
  console.log('resident memory of the process tree')
  for (const [name, label] of [['shell', 'shell, launch + main windows'], ['bare', 'bare, one window']]) {
    // The shell's tree includes the media server stand-in and the elevation stand-in (a few MiB).
    const m = figures[name].memory
    console.log(`  ${label.padEnd(34)} RSS ${m.rssMiB.toFixed(0)} MiB  PSS ${m.pssMiB.toFixed(0)} MiB  (${m.processes} processes)`)
  }
  const bareTree = figures.bare.memory.rssMiB
  console.log('ratios to the bare window (goals: start 1.3x, memory 1.2x)')
  console.log(`  ${'main:rendered / bare first paint'.padEnd(34)} ${(median(figures.shell.rendered) / median(figures.bare.paint)).toFixed(2)}x`)
  console.log(`  ${'main first paint / bare first paint'.padEnd(34)} ${(median(figures.shell.paint) / median(figures.bare.paint)).toFixed(2)}x`)
  console.log(`  ${'tree RSS / bare tree RSS'.padEnd(34)} ${(figures.shell.memory.rssMiB / bareTree).toFixed(2)}x`)
  console.log(`  ${'tree PSS / bare tree PSS'.padEnd(34)} ${(figures.shell.memory.pssMiB / figures.bare.memory.pssMiB).toFixed(2)}x`)
}

main().catch((error) => {
  console.error(error)
  process.exit(1)
})
