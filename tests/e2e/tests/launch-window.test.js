// The launch window is transparent where the desktop can show it: a compositing manager runs. Without
// one the see-through parts would show black and the splash's frames pile up into trails, so the window is
// built opaque on the application's background; with one it gets a visual with an alpha channel.
'use strict'

const { test } = require('node:test')
const assert = require('node:assert/strict')
const { spawn } = require('node:child_process')
const { waitFor, startDisplay, startHost, xWindows } = require('../support/host')

// The compositing manager names the window that owns the screen's _NET_WM_CM_S0 selection "xcompmgr", once
// it has taken the selection.
async function startCompositor(display) {
  const compositor = spawn('xcompmgr', [], { env: { ...process.env, DISPLAY: display.display }, stdio: 'ignore' })
  await waitFor('the compositing manager', () => {
    try {
      return display.run('xdotool', ['search', '--name', '^xcompmgr$']).trim() !== ''
    } catch {
      return false  // xdotool fails while nothing matches
    }
  }, 10000)
  return compositor
}

const depthOf = (display, id) => {
  try {
    return Number(display.run('xwininfo', ['-id', id]).match(/Depth: (\d+)/)[1])
  } catch {
    return 0  // gone between the search and the look
  }
}

for (const [desktop, withCompositor, depth] of [
  ['without a compositing manager', false, 24],
  ['with a compositing manager', true, 32],
]) {
  test(`${desktop} the launch window has depth ${depth}`, async () => {
    const display = await startDisplay()
    let compositor
    let host
    try {
      if (withCompositor) compositor = await startCompositor(display)
      host = await startHost(display, { connect: false, mediaServer: 'hold' })
      // Read while it is there: the launch window closes by itself once the main window is ready.
      const seen = await waitFor('the launch window', () => {
        const launch = xWindows(display).find((w) => w.width === 800 && w.height === 750)
        return launch && depthOf(display, launch.id)
      })
      assert.equal(seen, depth)
    } finally {
      await host?.stop()
      compositor?.kill()
      await display.stop()
    }
  })
}
