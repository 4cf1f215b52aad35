// The spare view in the real host: signed in, the host keeps one application view loaded off-screen, and
// the next tool window takes it. Its page must not know: the label, route, size, title, history, events
// and page calls are those of the window asked for, and the spare itself is no window to anyone.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { waitFor, startDisplay, startHost, pageFor, hubSocket } = require('../support/host')
const { invoke, emit, record, awaitRecorded, frameRect, watchHandledPresses, handledPresses } = require('../support/pages')
const { near, pointerTo, moveHeld, settledRect } = require('../support/pointer')
const { startCloud } = require('../support/cloud')
const { signInThroughHost, waitForRoute } = require('../support/session')

const spareReady = /^\[窗口\] 备用视图就绪$/
const spareUrl = 'velko://localhost/index.html'

// The title of the host's X window of that inner size.
function titleOfSized(display, width, height) {
  for (const line of display.run('xwininfo', ['-root', '-tree']).split('\n')) {
    const match = line.match(/^\s*0x[0-9a-f]+ "([^"]*)": \("velko-live"[^)]*\)\s+(\d+)x(\d+)/)
    if (match && Number(match[2]) === width && Number(match[3]) === height) return match[1]
  }
  return null
}

// The host's X window of that title shown on screen (the host keeps hidden ones far off screen).
function shownTitled(display, title) {
  for (const line of display.run('xwininfo', ['-root', '-tree']).split('\n')) {
    const match = line.match(/^\s*(0x[0-9a-f]+) "([^"]*)": \("velko-live"[^)]*\)\s+\d+x\d+\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/)
    if (match && match[2] === title && Number(match[3]) > -10000 && Number(match[4]) > -10000) return match[1]
  }
  return null
}

// A hub client that introduces itself with a "hello".
async function hubClient(host) {
  const socket = await hubSocket(host)
  socket.send(JSON.stringify({ type: 'hello', client: 'e2e-console' }))
  return socket
}

describe('a tool window from the spare view', () => {
  let display
  let cloud
  let host
  let main
  let hub

  before(async () => {
    display = await startDisplay()
    cloud = await startCloud()
    host = await startHost(display, { standins: true })
    main = await pageFor(host, 'main', 90000)
    hub = await hubClient(host)
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
  })

  after(async () => {
    hub?.close()
    await host?.stop()
    await cloud?.stop()
    await display?.stop()
  })

  test('signing in leaves a spare view behind that no one sees as a window', async () => {
    await host.waitForLine(spareReady, 60000)
    const spare = (await host.browser.pages()).find((page) => page.url() === spareUrl)
    assert.ok(spare, 'the spare page')
    // Its page has not started, and its bridge has no window to act for.
    assert.equal(await spare.evaluate(() => document.querySelector('#app').childElementCount), 0)
    const asked = await invoke(spare, 'get_current_window_name')
    assert.match(String(asked.error), /no window yet/)
  })

  test('"plugin:open" hands the spare the window: label, route, size, title, history, events', async () => {
    hub.send(JSON.stringify({ type: 'plugin:open', pluginId: 'camera-position', params: null }))
    await host.waitForLine('[窗口] camera-position 使用备用视图', 30000)
    await host.waitForLine('[窗口] window-ready: 显示 camera-position', 60000)
    const camera = await pageFor(host, 'camera-position', 30000)
    const seen = await camera.evaluate(() => ({
      hash: location.hash,
      url: location.href,
      history: history.length,
      size: [innerWidth, innerHeight],
      started: document.querySelector('#app').childElementCount > 0,
    }))
    assert.deepEqual(seen, {
      hash: '#/plugin/camera-position',
      url: `${spareUrl}#/plugin/camera-position`,
      history: 1,
      size: [480, 550],
      started: true,
    })
    // The title asked for (the registry's name), as a window built anew gets it.
    await waitFor('the 480 x 550 window titled 机位管理', () => titleOfSized(display, 480, 550) === '机位管理', 30000)

    await record(camera, 'e2e:to-all')
    await invoke(main, 'emit_to_all_renderer', { channel: 'e2e:to-all', data: { n: 1 } })
    await awaitRecorded(camera, 'e2e:to-all', (payload) => payload && payload.n === 1)

    // Closed, it goes like any window, and the next one finds a spare again.
    await invoke(main, 'close_window', { name: 'camera-position' })
    await waitFor('camera-position gone', () => camera.isClosed(), 30000)
    await waitFor('a new spare', () => host.linesMatching(spareReady).length >= 2, 60000)
    hub.send(JSON.stringify({ type: 'plugin:open', pluginId: 'uploader', params: null }))
    await host.waitForLine('[窗口] uploader 使用备用视图', 30000)
    const uploader = await pageFor(host, 'uploader', 60000)
    await waitFor('the uploader route', async () => (await uploader.evaluate(() => location.hash)) === '#/plugin/uploader', 30000)
  })
  // The page asked for its window's state while the view had no window; the host tells it once it has one.
  // Of the spare's own size, so that taking the window resizes nothing and the page gets no resize event.
  test('a window from the spare view has resize edges: the real pointer widens it by its right edge', async () => {
    await waitFor('a third spare', () => host.linesMatching(spareReady).length >= 3, 60000)
    await emit(main, 'request-create-window', { name: 'wide', route: '/help', title: 'e2e-wide', width: 980, height: 650, resizable: true })
    await host.waitForLine('[窗口] wide 使用备用视图', 30000)
    await host.waitForLine('[窗口] window-ready: 显示 wide', 60000)
    const wide = await pageFor(host, 'wide', 30000)
    const id = await waitFor('the wide window on screen', () => shownTitled(display, 'e2e-wide'), 30000)
    await wide.evaluate(() => {
      window.__e2eMove = null
      window.addEventListener('mousemove', (event) => { window.__e2eMove = [event.clientX, event.clientY] }, true)
    })
    await watchHandledPresses(wide)
    const before = await settledRect(display, id)
    const inner = await wide.evaluate(() => [window.innerWidth, window.innerHeight])
    const border = (before.width - inner[0]) / 2
    const x = before.left + before.width - border - 2
    const y = before.top + Math.round(before.height / 2)
    pointerTo(display, x, y)
    const edge = await waitFor('the right edge\'s resize pointer', () => wide.evaluate(() =>
      window.__e2eMove && document.documentElement.getAttribute('data-velko-resize-edge')), 10000)
    assert.equal(edge, 'e')

    const handled = await handledPresses(wide)
    display.run('xdotool', ['mousedown', '1'])
    await waitFor('the press handled by the host', async () => (await handledPresses(wide)) > handled)
    const dx = 120
    moveHeld(display, x, y, dx, 0)
    await waitFor('the window to widen with the held pointer', () => near(frameRect(display, id).width, before.width + dx), 10000)
    display.run('xdotool', ['mouseup', '1'])
    const after = await settledRect(display, id)
    assert.ok(near(after.width, before.width + dx) && near(after.height, before.height),
      `resized to ${after.width}x${after.height} from ${before.width}x${before.height}, not by ${dx},0`)
    assert.equal(after.left, before.left, 'the left edge stays put')
  })
})
