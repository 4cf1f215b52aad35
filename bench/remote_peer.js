// Remote control: host CPU while the phone watches the 1080p screen (a box moving on a still desktop),
// beside the capture alone, both in one run; and what the phone receives (codec, lines, frame rate, bitrate).
// Run: node bench/remote_peer.js   (after tools/setup.sh and tools/build.sh)
'use strict'

const fs = require('node:fs')
const { spawn } = require('node:child_process')
const { startDisplay, startHost, pageFor, waitFor, descendants } = require('../tests/e2e/support/host')
const { startCloud } = require('../tests/e2e/support/cloud')
const { signInThroughHost } = require('../tests/e2e/support/session')
const { startPhone } = require('../tests/e2e/support/phone')

const windowMs = Number(process.env.BENCH_WINDOW_MS || 10000)
const ticks = 100 // clock ticks per second on Linux

function cpuTicks(pids) {
  let total = 0
  for (const pid of pids) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')
      total += Number(fields[11]) + Number(fields[12])
    } catch {
      // gone
    }
  }
  return total
}

// Share of one core the host and its engine processes used over the window.
async function hostCpu(host, during = async () => {}) {
  const pids = () => [host.child.pid, ...descendants(host.child.pid)]
  const before = cpuTicks(pids())
  const started = Date.now()
  await during()
  await new Promise((resolve) => setTimeout(resolve, windowMs - (Date.now() - started)))
  return ((cpuTicks(pids()) - before) / ticks / ((Date.now() - started) / 1000)) * 100
}

async function main() {
  const cloud = await startCloud()
  const display = await startDisplay()
  const box = spawn('xmessage', ['-title', 'bench-box', '-geometry', '200x120+100+100', 'bench'], { env: { ...process.env, DISPLAY: display.display }, stdio: 'ignore' })
  const host = await startHost(display, {})
  let phone
  let mover
  try {
    const main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitFor('the hall socket', () => [...cloud.sockets].some((c) => c.userId === 1001 && c.ws.readyState === 1), 30000)
    // The box moves across the still desktop.
    let x = 100
    mover = setInterval(() => {
      x = x > 1500 ? 100 : x + 20
      spawn('xdotool', ['search', '--name', 'bench-box', 'windowmove', String(x), '300'], { env: { ...process.env, DISPLAY: display.display }, stdio: 'ignore' })
    }, 66)

    const idle = await hostCpu(host)
    await main.evaluate(() => window.__velko.invoke('start_window_capture', { windowId: 'screen:1', fps: 15 }))
    const captureAlone = await hostCpu(host)
    await main.evaluate(() => window.__velko.invoke('stop_window_capture'))

    phone = await startPhone(cloud)
    await phone.connect()
    await phone.send('switch-float-window', { window_id: 'screen:1' })
    await waitFor('1080-line video', async () => (await phone.video()).frameHeight === 1080, 30000)
    const first = await phone.video()
    let last
    const streaming = await hostCpu(host, async () => {})
    last = await phone.video()
    const seconds = windowMs / 1000
    console.log(`host CPU, idle hall:                    ${idle.toFixed(0)} % of a core`)
    console.log(`host CPU, capture alone (baseline):     ${captureAlone.toFixed(0)} % of a core`)
    console.log(`host CPU, streaming to the phone:       ${streaming.toFixed(0)} % of a core`)
    console.log(`phone: ${last.codec} ${last.frameWidth}x${last.frameHeight}, ${((last.framesDecoded - first.framesDecoded) / seconds).toFixed(1)} fps decoded, ` +
      `${(((last.bytesReceived - first.bytesReceived) * 8) / 1000 / seconds).toFixed(0)} kbit/s (static desktop, moving box)`)
  } finally {
    clearInterval(mover)
    await phone?.close()
    box.kill('SIGTERM')
    await host.stop()
    await display.stop()
    await cloud.stop()
  }
}

main().catch((error) => {
  console.error(error)
  process.exit(1)
})
