// Remote control, measured in one run under a private Xvfb, each figure beside its baseline:
// - delivery of a 480 KiB "window-capture-frame" event to the main page (and with a tool window open),
//   beside the bare Qt WebEngine window relaying the same text with one runJavaScript (bench/qt); both
//   are timed from the page's send to its own receipt, so both include the same upload to the host;
// - CPU of the host and its engine processes: idle hall, capture alone (the baseline), streaming to the
//   phone, and streaming with a tool window open, on a busy screen (a panning full-screen picture);
// - what the phone receives (codec, lines, frame rate, bit rate) for a still desktop with a moving box and
//   for full-screen motion, with the stages that set the rate: frames the capture delivered to the page,
//   frames the shown source offered the encoder and frames encoded (OpenH264 reports its own frame skipping
//   as no limitation, so encoded against offered is the figure that shows it);
// - the goals, in one run: the phone's frame rate against the frames the host captured (at least 0.95x),
//   the page's main-thread stalls at p90 while streaming (at most 16 ms) beside the same page before
//   streaming, and glass to glass (at most 200 ms);
// - glass to glass: a red box shown and hidden on the PC's screen, seen (or no longer seen) by the phone.
// Run: node bench/remote_peer.js [--quick] [--frames]   (after tools/setup.sh and tools/build.sh). The machine may be
// shared: the load average is printed with the figures. --quick: 4 s windows, fewer rounds.
// BENCH_APP_BINARY: another build of the application to measure (an earlier one, for a before and after).
'use strict'

const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { spawn, execFileSync } = require('node:child_process')
const { startDisplay, startHost, pageFor, waitFor, sleep, appBinary, hubSocket } = require('../tests/e2e/support/host')
const { startCloud } = require('../tests/e2e/support/cloud')
const { signInThroughHost } = require('../tests/e2e/support/session')
const { startPhone } = require('../tests/e2e/support/phone')
const { treeTicks, cpuPercent } = require('./process-tree')

const quick = process.argv.includes('--quick')
// --frames: only the frame path and its goals (no delivery rounds, no tool window), for a loaded machine.
const framesOnly = process.argv.includes('--frames')
const windowMs = Number(process.env.BENCH_WINDOW_MS || (quick ? 4000 : 10000))
const deliveries = quick ? 10 : 30
const flips = quick ? 4 : 12
const bareBinary = path.join(path.dirname(path.dirname(appBinary)), 'bench', 'bench_bare_webengine')
const frameChars = 480 * 1024
// Where the red box of the glass-to-glass rounds stands, in screen (and 1920 x 1080 video) pixels.
const flag = { x: 1560, y: 900, width: 300, height: 150 }

const load = () => os.loadavg()[0].toFixed(1)
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN
}
const note = (text) => process.stderr.write(`${text}\n`)

// Share of one core the host and its engine processes used over the window; a process started meanwhile
// counts from zero.
async function hostCpu(host) {
  const before = treeTicks(host.child.pid)
  const started = Date.now()
  await sleep(windowMs)
  return cpuPercent(before, treeTicks(host.child.pid), (Date.now() - started) / 1000)
}

const onDisplay = (display) => ({ ...process.env, DISPLAY: display.display })

// A panning full-screen picture: one plasma image rolled sideways, shown by ImageMagick's animate at ~15 fps.
// Its 15 pictures repeat every second, which an image cache could serve without decoding: a box moving
// over it (movingBox, kept above) makes every captured picture unique.
function fullScreenMotion(display, folder) {
  const frames = path.join(folder, 'motion.miff')
  if (!fs.existsSync(frames)) {
    const plasma = path.join(folder, 'plasma.png')
    execFileSync('convert', ['-size', '1920x1080', '-seed', '7', 'plasma:fractal', plasma])
    const rolled = []
    for (let i = 0; i < 15; i++) rolled.push('(', plasma, '-roll', `+${i * 128}+${i * 24}`, ')')
    execFileSync('convert', [...rolled, frames])
  }
  const child = spawn('animate', ['-delay', '7', '-borderwidth', '0', '-title', 'bench-motion', '-geometry', '1920x1080+0+0', frames], { env: onDisplay(display), stdio: 'ignore' })
  return {
    async shown() {
      await waitFor('the moving picture', () => {
        try {
          const id = display.run('xdotool', ['search', '--name', 'bench-motion']).trim().split('\n')[0]
          display.run('wmctrl', ['-i', '-r', id, '-b', 'add,fullscreen,above'])
          return true
        } catch {
          return false
        }
      }, 30000, 200)
    },
    stop: () => child.kill('SIGTERM'),
  }
}

// A small window moved across the still desktop, 15 steps a second.
function movingBox(display, y = 300) {
  const box = spawn('xmessage', ['-title', 'bench-box', '-geometry', `200x120+100+${y}`, 'bench'], { env: onDisplay(display), stdio: 'ignore' })
  let x = 100
  let timer = null
  let id = null
  return {
    async start() {
      id = await waitFor('the box', () => display.run('xdotool', ['search', '--name', 'bench-box']).trim().split('\n')[0], 20000, 100)
      display.run('wmctrl', ['-i', '-r', id, '-b', 'add,above'])
      timer = setInterval(() => {
        x = x > 1500 ? 100 : x + 20
        spawn('xdotool', ['windowmove', id, String(x), String(y)], { env: onDisplay(display), stdio: 'ignore' })
      }, 66)
    },
    // Where the window manager has the box now.
    position: () => display.run('xdotool', ['getwindowgeometry', id]).match(/Position: (\d+),(\d+)/).slice(1).join(','),
    stop() {
      clearInterval(timer)
      box.kill('SIGTERM')
    },
  }
}

// Counts the frames the capture delivers to the main page, and how many of them differ from the one before.
async function countFrames(main) {
  await main.evaluate(async () => {
    const seen = { frames: 0, changed: 0, last: '' }
    window.__benchFrames = seen
    window.__benchFramesStop = await window.__velko.listen('window-capture-frame', (payload) => {
      seen.frames += 1
      if (payload.frame !== seen.last) seen.changed += 1
      seen.last = payload.frame
    })
  })
  return () => main.evaluate(() => ({ frames: window.__benchFrames.frames, changed: window.__benchFrames.changed }))
}

// The main page's main-thread stalls: a 10 ms timer chain, each stall being how much later than asked a
// tick came. Reset at each read, so a read covers the time since the one before.
const installStallWatch = (main) =>
  main.evaluate(() => {
    const lates = []
    let asked = performance.now()
    const tick = () => {
      const now = performance.now()
      lates.push(Math.max(0, now - asked - 10))
      asked = now
      setTimeout(tick, 10)
    }
    setTimeout(tick, 10)
    window.__benchStalls = () => lates.splice(0)
  })
const stallP90 = async (main) => {
  const lates = (await main.evaluate(() => window.__benchStalls())).sort((a, b) => a - b)
  return lates.length ? lates[Math.floor(lates.length * 0.9)] : NaN
}

// The PC's peers, kept as the store makes them, for their sender's figures.
const keepPeers = (main) =>
  main.evaluate(() => {
    const Original = window.RTCPeerConnection
    window.__benchPeers = []
    window.RTCPeerConnection = function (...args) {
      const peer = new Original(...args)
      window.__benchPeers.push(peer)
      return peer
    }
    window.RTCPeerConnection.prototype = Original.prototype
  })

const senderStats = (main) =>
  main.evaluate(async () => {
    const peer = window.__benchPeers[window.__benchPeers.length - 1]
    const stats = await peer.getStats()
    const out = { framesEncoded: 0, framesSent: 0, sourceFrames: 0, limitation: '', encoder: '', durations: {} }
    stats.forEach((s) => {
      if (s.type === 'outbound-rtp' && s.kind === 'video') {
        out.framesEncoded = s.framesEncoded || 0
        out.framesSent = s.framesSent || 0
        out.limitation = s.qualityLimitationReason || ''
        out.durations = s.qualityLimitationDurations || {}
        out.encoder = s.encoderImplementation || ''
      }
      if (s.type === 'media-source' && s.kind === 'video') out.sourceFrames = s.frames || 0
    })
    return out
  })

// Phone and PC figures over one window.
async function streamFigures(main, phone, frames, host) {
  const phoneBefore = await phone.video()
  const pcBefore = await senderStats(main)
  const framesBefore = await frames()
  const started = Date.now()
  const cpu = host ? await hostCpu(host) : (await sleep(windowMs), NaN)
  const seconds = (Date.now() - started) / 1000
  const phoneAfter = await phone.video()
  const pcAfter = await senderStats(main)
  const framesAfter = await frames()
  const rate = (a, b) => ((b - a) / seconds).toFixed(1)
  const offered = pcAfter.sourceFrames - pcBefore.sourceFrames
  const encoded = pcAfter.framesEncoded - pcBefore.framesEncoded
  return {
    cpu,
    phoneFps: (phoneAfter.framesDecoded - phoneBefore.framesDecoded) / seconds,
    capturedFps: (framesAfter.changed - framesBefore.changed) / seconds,
    encodedFps: encoded / seconds,
    line:
      `${phoneAfter.codec} ${phoneAfter.frameWidth}x${phoneAfter.frameHeight}: phone decoded ${rate(phoneBefore.framesDecoded, phoneAfter.framesDecoded)} fps, ` +
      `${(((phoneAfter.bytesReceived - phoneBefore.bytesReceived) * 8) / 1000 / seconds).toFixed(0)} kbit/s; ` +
      `capture delivered ${rate(framesBefore.frames, framesAfter.frames)} fps (${rate(framesBefore.changed, framesAfter.changed)} changed), ` +
      `the shown source offered ${rate(pcBefore.sourceFrames, pcAfter.sourceFrames)}, encoded ${rate(pcBefore.framesEncoded, pcAfter.framesEncoded)}: ` +
      `${encoded} of ${offered} offered (${offered ? ((encoded / offered) * 100).toFixed(0) : '?'}%, ${pcAfter.encoder || 'encoder ?'}); load ${load()}`,
  }
}

// Page send to page receipt of one 480 KiB frame event, in the application's page and in the bare window's
// (relayed with one runJavaScript), in alternating rounds so that both meet the same load on a shared machine.
const installAppDelivery = (page) =>
  page.evaluate(async (chars) => {
    const payload = { frame: 'A'.repeat(chars), height: 0, width: 0, window_id: 'screen:1' }
    let got = null
    await window.__velko.listen('window-capture-frame', (p) => got && p.frame.length === chars && got(performance.now()))
    window.__benchDeliver = async () => {
      const arrived = new Promise((resolve) => (got = resolve))
      const sent = performance.now()
      void window.__velko.emit('window-capture-frame', payload)
      return (await arrived) - sent
    }
  }, frameChars)

const installBareDelivery = (page) =>
  page.evaluate(async (chars) => {
    const bare = await window.bareReady
    const payload = { frame: 'A'.repeat(chars), height: 0, width: 0, window_id: 'screen:1' }
    let got = null
    window.bareDeliver = (p) => got && p.frame.length === chars && got(performance.now())
    window.__benchDeliver = async () => {
      const arrived = new Promise((resolve) => (got = resolve))
      const sent = performance.now()
      bare.relay(JSON.stringify(payload))
      return (await arrived) - sent
    }
    window.__benchEcho = async () => {
      const asked = performance.now()
      await window.bareCall(JSON.stringify(payload))
      return performance.now() - asked
    }
  }, frameChars)

async function deliveryRounds(app, bare) {
  const times = { app: [], bare: [], echo: [] }
  for (let i = 0; i < deliveries; i++) {
    times.bare.push(await bare.evaluate(() => window.__benchDeliver()))
    times.app.push(await app.evaluate(() => window.__benchDeliver()))
    times.echo.push(await bare.evaluate(() => window.__benchEcho()))
    await sleep(50)
  }
  return times
}


// Waits for one more of the host's lines than there were when `before` counted them.
const lineCount = (host, line) => host.linesMatching(line).length
const waitMoreLines = (host, line, before, timeoutMs) => waitFor(line, () => lineCount(host, line) > before, timeoutMs)

async function openToolWindow(host, socket) {
  const shown = '[窗口] window-ready: 显示 games'
  const before = lineCount(host, shown)
  socket.send(JSON.stringify({ type: 'plugin:open', pluginId: 'games', params: null }))
  await waitMoreLines(host, shown, before, 60000)
  return pageFor(host, 'games')
}

// The phone's page watches the flag's area of the video and stamps each change between red and not red.
const watchFlag = (phone) =>
  phone.page.evaluate((area) => {
    const video = window.phone.videoElement
    const canvas = document.createElement('canvas')
    canvas.width = 8
    canvas.height = 8
    const context = canvas.getContext('2d', { willReadFrequently: true })
    window.__flag = { red: null, changes: [] }
    const look = () => {
      context.drawImage(video, area.x + area.width / 2 - 4, area.y + area.height / 2 - 4, 8, 8, 0, 0, 8, 8)
      const [r, g, b] = context.getImageData(4, 4, 1, 1).data
      const red = r > 160 && g < 90 && b < 90
      if (red !== window.__flag.red) {
        window.__flag.red = red
        window.__flag.changes.push({ red, at: Date.now() })
      }
      video.requestVideoFrameCallback(look)
    }
    video.requestVideoFrameCallback(look)
  }, flag)

async function glassToGlass(display, phone) {
  const box = spawn('xmessage', ['-title', 'bench-flag', '-bg', '#ff0000', '-fg', '#ff0000', '-geometry', `${flag.width}x${flag.height}+3000+${flag.y}`, '.'], {
    env: onDisplay(display),
    stdio: 'ignore',
  })
  try {
    const id = await waitFor('the flag', () => display.run('xdotool', ['search', '--name', 'bench-flag']).trim().split('\n')[0], 20000, 100)
    await watchFlag(phone)
    const delays = []
    for (let i = 0; i < flips * 2; i++) {
      const red = i % 2 === 0
      const seenBefore = await phone.page.evaluate(() => window.__flag.changes.length)
      display.run('xdotool', ['windowmove', id, String(red ? flag.x : 3000), String(flag.y)])
      const shownAt = Date.now()
      const change = await waitFor('the phone to see the flag', async () => {
        const changes = await phone.page.evaluate(() => window.__flag.changes)
        return changes.slice(seenBefore).find((c) => c.red === red)
      }, 10000, 10).catch(() => null)
      if (change) delays.push(change.at - shownAt)
      await sleep(700)
    }
    return delays
  } finally {
    box.kill('SIGTERM')
  }
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-bench-remote-'))
  const cloud = await startCloud()
  const display = await startDisplay()
  const results = []
  const say = (line) => {
    results.push(line)
    note(line)
  }
  let host
  let phone
  let motion
  let box
  try {
    note('the application, signed in')
    host = await startHost(display, process.env.BENCH_APP_BINARY ? { binary: process.env.BENCH_APP_BINARY } : {})
    const main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitFor('the hall socket', () => [...cloud.sockets].some((c) => c.userId === 1001 && c.ws.readyState === 1), 30000)
    await waitFor('the hand-over', async () => (await host.browser.pages()).length === 1, 30000)

    let socket
    let tool
    if (framesOnly) socket = await hubSocket(host)
    else {
      note('delivery: the application beside the bare window')
      const bare = await startHost(display, { binary: bareBinary })
      try {
        const barePage = await waitFor('the bare page', async () => (await bare.browser.pages())[0], 30000, 50)
        await installBareDelivery(barePage)
        await installAppDelivery(main)
        const alone = await deliveryRounds(main, barePage)
        socket = await hubSocket(host)
        tool = await openToolWindow(host, socket)
        const withTool = await deliveryRounds(main, barePage)
        const ratio = (times) => (median(times.app) / median(times.bare)).toFixed(2)
        say(`delivery of a ${frameChars / 1024} KiB "window-capture-frame", page send to page receipt, median of ${deliveries} alternating rounds (load ${load()}):`)
        say(`  main window alone:       application ${median(alone.app).toFixed(1)} ms, bare runJavaScript of it ${median(alone.bare).toFixed(1)} ms: ${ratio(alone)}x` +
          ` (the upload both include, a bare channel echo: ${median(alone.echo).toFixed(1)} ms)`)
        say(`  a tool window open too:  application ${median(withTool.app).toFixed(1)} ms, bare runJavaScript of it ${median(withTool.bare).toFixed(1)} ms: ${ratio(withTool)}x`)
      } finally {
        await bare.stop()
      }
      await tool.evaluate(() => window.__velko.invoke('close_window', { name: 'games' })).catch(() => undefined)
      await waitFor('the tool window closed', async () => (await host.browser.pages()).length === 1, 30000)
    }

    // A still desktop with a box moving across it.
    await installStallWatch(main)
    const frames = await countFrames(main)
    box = movingBox(display)
    await box.start()
    const idle = await hostCpu(host)
    await main.evaluate(() => window.__velko.invoke('start_window_capture', { windowId: 'screen:1', fps: 15 }))
    const positions = [box.position()]
    const captureStill = await hostCpu(host)
    positions.push(box.position())
    await main.evaluate(() => window.__velko.invoke('stop_window_capture'))

    note('the phone')
    await keepPeers(main)
    phone = await startPhone(cloud)
    await phone.connect()
    await phone.send('switch-float-window', { window_id: 'screen:1' })
    await waitFor('1080-line video', async () => (await phone.video()).frameHeight === 1080, 30000)
    // The page connected but not yet streaming is the stalls' baseline: only the frames differ after.
    await phone.send('close-float-window')
    await waitFor('the placeholder again', async () => (await phone.replies()).some((r) => r.type === 'close-float-window-success'), 20000)
    await stallP90(main)
    await sleep(windowMs)
    const stallsBefore = await stallP90(main)
    await phone.send('switch-float-window', { window_id: 'screen:1' })
    await waitFor('the second switch', async () => (await phone.replies()).filter((r) => r.type === 'add-window-success').length >= 2, 20000)
    await sleep(2000)
    await stallP90(main)
    const still = await streamFigures(main, phone, frames, host)
    const stallsStreaming = await stallP90(main)
    positions.push(box.position())
    box.stop()
    box = null

    say(`phone, still desktop with a moving box (box at ${positions.join(' → ')}):`)
    say(`  ${still.line}`)
    say(`goal: the phone's frames against the frames the host captured: ${still.phoneFps.toFixed(1)} / ${still.capturedFps.toFixed(1)} fps = ` +
      `${(still.phoneFps / still.capturedFps).toFixed(2)}x (goal at least 0.95x)`)
    say(`goal: the main page's main-thread stalls, p90 of a 10 ms timer's lateness: streaming ${stallsStreaming.toFixed(1)} ms, ` +
      `the same page connected before streaming (baseline) ${stallsBefore.toFixed(1)} ms (goal at most 16 ms)`)

    note('glass to glass')
    const delays = await glassToGlass(display, phone)
    const codec = (await phone.video()).codec
    say(`goal: glass to glass (${codec}), a red box shown or hidden on the PC until the phone's video shows it: median ${median(delays).toFixed(0)} ms ` +
      `(goal at most 200 ms), ${delays.length} of ${flips * 2} changes seen, range ${Math.min(...delays)}–${Math.max(...delays)} ms (load ${load()})`)

    note('full-screen motion')
    motion = fullScreenMotion(display, folder)
    await motion.shown()
    box = movingBox(display, 500)
    await box.start()
    const changedBefore = (await frames()).changed
    await waitFor('the picture moving in the capture', async () => (await frames()).changed - changedBefore >= 20, 120000, 200)
    const busy = await streamFigures(main, phone, frames, host)
    say('phone, full-screen motion (a panning 1920x1080 picture, every one unique):')
    say(`  ${busy.line}`)
    say(`  at the sender's 1 Mbps cap the encoder keeps ${busy.encodedFps.toFixed(1)} of the ${busy.capturedFps.toFixed(1)} fps captured`)
    let busyWithTool = { cpu: NaN }
    if (!framesOnly) {
      const busyTool = await openToolWindow(host, socket)
      await sleep(2000)
      busyWithTool = await streamFigures(main, phone, frames, host)
      say('phone, full-screen motion, a tool window open:')
      say(`  ${busyWithTool.line}`)
      await busyTool.evaluate(() => window.__velko.invoke('close_window', { name: 'games' })).catch(() => undefined)
      await waitFor('the tool window closed', async () => (await host.browser.pages()).length === 1, 30000)
    }
    const stopped = lineCount(host, '[远程控制] 窗口捕获已停止')
    await phone.send('close-float-window')
    await waitMoreLines(host, '[远程控制] 窗口捕获已停止', stopped, 20000)
    await main.evaluate(() => window.__velko.invoke('start_window_capture', { windowId: 'screen:1', fps: 15 }))
    const captureBusy = await hostCpu(host)
    await main.evaluate(() => window.__velko.invoke('stop_window_capture'))
    socket.close()

    say(`host + engine CPU, % of one core over ${windowMs / 1000} s (load ${load()}):`)
    say(`  idle hall                                          ${idle.toFixed(0)}`)
    say(`  capture alone, still desktop + box (baseline)      ${captureStill.toFixed(0)}`)
    say(`  streaming, still desktop + box                     ${still.cpu.toFixed(0)}   ${(still.cpu / captureStill).toFixed(2)}x`)
    say(`  capture alone, full-screen motion (baseline)       ${captureBusy.toFixed(0)}`)
    say(`  streaming, full-screen motion                      ${busy.cpu.toFixed(0)}   ${(busy.cpu / captureBusy).toFixed(2)}x`)
    if (!framesOnly) say(`  streaming, full-screen motion, tool window open    ${busyWithTool.cpu.toFixed(0)}   ${(busyWithTool.cpu / captureBusy).toFixed(2)}x`)
  } finally {
    box?.stop()
    motion?.stop()
    await phone?.close()
    await host?.stop()
    await display.stop()
    await cloud.stop()
    fs.rmSync(folder, { recursive: true, force: true })
  }
  console.log(`remote control, ${os.cpus().length} cores, load average ${load()} at the end`)
  for (const line of results) console.log(line)
}

main().catch((error) => {
  console.error(error)
  process.exit(1)
})
