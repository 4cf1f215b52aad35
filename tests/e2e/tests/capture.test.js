// Capture and remote input through the real host: the list of capture sources with their thumbnails, the
// frames of a running capture and its stop, and the clicks and scrolls handed to the media server.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { spawn } = require('node:child_process')
const { sleep, waitFor, startDisplay, startHost, pageFor } = require('../support/host')
const { invoke, windowsTitled, frameRect, jpeg } = require('../support/pages')

const targetTitle = 'e2e-capture-target'

// Frames the page receives: how many, and the latest one whole.
const watchFrames = (page) =>
  page.evaluate(async () => {
    window.__e2eFrames = { count: 0, last: null }
    await window.__velko.listen('window-capture-frame', (payload) => {
      window.__e2eFrames.count++
      window.__e2eFrames.last = payload
    })
  })
const frames = (page) => page.evaluate(() => window.__e2eFrames)
const resetFrames = (page) => page.evaluate(() => Object.assign(window.__e2eFrames, { count: 0, last: null }))

// The media server stand-in names itself with an event and writes every text it receives to a file.
describe('capture and remote input', () => {
  let display
  let host
  let main
  let target  // a plain X client, not one of the host's windows
  let padded  // one whose title has blanks around it
  let targetId
  let folder
  let received

  before(async () => {
    display = await startDisplay()
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-capture-'))
    received = path.join(folder, 'received.log')
    const xmessage = (title, geometry) => {
      const client = spawn('xmessage', ['-title', title, '-geometry', geometry, title], {
        env: { ...process.env, DISPLAY: display.display },
        stdio: ['ignore', 'ignore', 'pipe'],
      })
      client.errors = ''
      client.stderr.on('data', (chunk) => (client.errors += chunk))
      return client
    }
    target = xmessage(targetTitle, '400x300+200+150')
    padded = xmessage(' \te2e-padded  ', '200x100+700+150')
    ;[targetId] = await waitFor('the target window', () => {
      // A client that ended says why (its text shows if the wait runs out), and another one starts.
      if (target.exitCode !== null || target.signalCode !== null) {
        const why = `xmessage ended (${target.exitCode ?? target.signalCode}): ${target.errors.trim()}`
        target = xmessage(targetTitle, '400x300+200+150')
        throw new Error(why)
      }
      const found = windowsTitled(display, targetTitle, { visible: true })
      return found.length ? found : null
    }, 30000)
    host = await startHost(display, {
      mediaServer: 'connect\nsend:{"data":null,"event":"e2e-hello"}\nserve:log',
      env: { STANDIN_RECV_LOG: received },
    })
    main = await pageFor(host, 'main')
    await watchFrames(main)
  })

  after(async () => {
    if (host) await host.stop()
    for (const client of [target, padded]) if (client && client.exitCode === null) client.kill('SIGTERM')
    if (display) await display.stop()
    if (folder) fs.rmSync(folder, { recursive: true, force: true })
  })

  test('the sources list the test window and the screen with JPEG thumbnails at most 180 wide', async () => {
    const { ok: sources } = await invoke(main, 'get_desktop_sources')
    assert.ok(Array.isArray(sources), JSON.stringify(sources))
    for (const source of sources) assert.deepEqual(Object.keys(source), ['displayId', 'id', 'isScreen', 'name', 'thumbnail'])
    // Windows first, then the screens.
    const firstScreen = sources.findIndex((source) => source.isScreen)
    assert.ok(firstScreen > 0 && sources.slice(firstScreen).every((source) => source.isScreen))

    const screen = sources.find((source) => source.id === 'screen:1')
    assert.deepEqual({ ...screen, thumbnail: undefined }, { displayId: '1', id: 'screen:1', isScreen: true, name: '屏幕1', thumbnail: undefined })
    assert.match(screen.thumbnail, /^data:image\/jpeg;base64,/)
    const screenPicture = jpeg(screen.thumbnail.slice('data:image/jpeg;base64,'.length))
    assert.deepEqual(screenPicture.marked ? [screenPicture.format, screenPicture.width, screenPicture.height] : 'no JPEG markers', ['JPEG', 180, 101])

    const targetSource = sources.find((source) => source.name === targetTitle)
    assert.ok(targetSource, JSON.stringify(sources.map(({ id, name }) => [id, name])))
    assert.deepEqual({ ...targetSource, thumbnail: undefined }, { displayId: '', id: `window:${targetId}`, isScreen: false, name: targetTitle, thumbnail: undefined })
    assert.match(targetSource.thumbnail, /^data:image\/jpeg;base64,/)
    const picture = jpeg(targetSource.thumbnail.slice('data:image/jpeg;base64,'.length))
    const rect = frameRect(display, targetId)
    assert.ok(picture.marked, 'JPEG start and end markers')
    assert.equal(picture.width, 180)
    assert.ok(Math.abs(picture.height - Math.round(rect.height * 180 / rect.width)) <= 1, `${picture.height} for ${JSON.stringify(rect)}`)
    // The message window is mostly its light background: the grab holds its pixels, not a black area.
    assert.ok(picture.mean > 0.4, `mean brightness ${picture.mean}`)

    // Titles are trimmed; the host's own windows are listed by their title too.
    await waitFor('the padded window', () => windowsTitled(display, ' \te2e-padded  ', { visible: true }).length, 30000)
    const again = (await invoke(main, 'get_desktop_sources')).ok
    assert.ok(again.some((source) => source.name === 'e2e-padded'), JSON.stringify(again.map(({ name }) => name)))
    assert.ok(again.some((source) => !source.isScreen && source.name === 'Velko Sports'))
  })

  test('clicks and scrolls reach the media server at desktop coordinates', async () => {
    await host.waitForLine(/^\[WebSocket\] 客户端注册: velko-server/, 30000)
    const lines = () => (fs.existsSync(received) ? fs.readFileSync(received, 'utf8').split('\n') : [])
    const arrives = (text) => waitFor(`the media server to receive ${text}`, () => lines().includes(text), 10000)

    const click = { x_ratio: 0.5, y_ratio: 0.5, screen_id: 'screen:1', type: 'left' }
    assert.deepEqual(await invoke(main, 'click_screen', { args: click }), { ok: null })
    await arrives('{"data":{"type":"left","x":960,"y":540},"event":"click"}')

    const scroll = { x_ratio: 0.25, y_ratio: 0.25, window_id: 'screen:1', direction: 'down', distance: 120, window_ratio: 1 }
    assert.deepEqual(await invoke(main, 'scroll_screen', { args: scroll }), { ok: true })
    await arrives('{"data":{"amount":120.0,"direction":"down","x":480,"y":270},"event":"scroll"}')

    // A window's point: its height times window_ratio is the width the ratios apply to.
    const rect = frameRect(display, targetId)
    const onWindow = { x_ratio: 0.25, y_ratio: 0.5, window_id: `window:${targetId}`, window_ratio: 2, type: 'right' }
    assert.deepEqual(await invoke(main, 'click_window', { args: onWindow }), { ok: true })
    const x = rect.left + Math.round(Math.round(2 * rect.height) * 0.25)
    const y = rect.top + Math.round(0.5 * rect.height)
    await arrives(`{"data":{"type":"right","x":${x},"y":${y}},"event":"click"}`)

    const missing = { ...onWindow, window_id: 'window:0' }
    assert.deepEqual(await invoke(main, 'click_window', { args: missing }), { ok: false })
    await waitFor('the missing-window line', () => host.stderr.some(({ line }) => line === '[远程控制] 窗口边界信息不存在: window:0'))
  })

  test('a screen capture sends frames until it is stopped', async () => {
    await resetFrames(main)
    assert.deepEqual(await invoke(main, 'start_window_capture', { windowId: 'screen:1', fps: 5 }), { ok: null })
    await host.waitForLine('[远程控制] 启动窗口捕获: screen:1 @ 5fps')
    await waitFor('three frames', async () => (await frames(main)).count >= 3, 30000, 100)

    // A refused start leaves the running capture alone.
    const refused = await invoke(main, 'start_window_capture', { windowId: 'screen:2', fps: -1 })
    assert.match(refused.error || '', /^invalid args `fps` for command `start_window_capture`/)
    const before = (await frames(main)).count
    await waitFor('frames after the refused start', async () => (await frames(main)).count >= before + 2, 30000, 100)

    const { last } = await frames(main)
    assert.deepEqual(Object.keys(last), ['frame', 'height', 'width', 'window_id'])
    assert.deepEqual({ ...last, frame: undefined }, { frame: undefined, height: 0, width: 0, window_id: 'screen:1' })
    const picture = jpeg(last.frame)
    assert.deepEqual(picture.marked ? [picture.format, picture.width, picture.height] : 'no JPEG markers', ['JPEG', 1920, 1080])

    assert.deepEqual(await invoke(main, 'stop_window_capture'), { ok: null })
    const atStop = (await frames(main)).count
    await host.waitForLine('[远程控制] 窗口捕获已停止')
    // Seven intervals at 5 frames a second; one frame raised before the stop may still be on its way.
    await sleep(1500)
    const settled = (await frames(main)).count
    assert.ok(settled - atStop <= 1, `${settled - atStop} frames after the stop`)
    await sleep(1000)
    assert.equal((await frames(main)).count, settled)
  })

  test('a window capture sends the window at its own size, and reports once when the window goes', async () => {
    await resetFrames(main)
    const windowId = `window:${targetId}`
    const rect = frameRect(display, targetId)
    assert.deepEqual(await invoke(main, 'start_window_capture', { windowId, fps: 5 }), { ok: null })
    await waitFor('two frames', async () => (await frames(main)).count >= 2, 30000, 100)
    const { last } = await frames(main)
    assert.equal(last.window_id, windowId)
    const picture = jpeg(last.frame)
    assert.deepEqual([picture.marked, picture.width, picture.height], [true, rect.width, rect.height])
    assert.ok(picture.mean > 0.4, `mean brightness ${picture.mean}`)

    target.kill('SIGTERM')
    const failure = `[远程控制] 窗口捕获失败（窗口不可见/句柄失效）: ${windowId}`
    await host.waitForLine(failure)
    assert.deepEqual(await invoke(main, 'stop_window_capture'), { ok: null })
    assert.equal(host.stdout.filter(({ line }) => line === failure).length, 1)
  })
  test('a capture ends with the page that started it: a route change keeps it, a reload stops it', async () => {
    const stopLine = '[远程控制] 窗口捕获已停止'
    const stops = () => host.linesMatching(stopLine).length
    assert.deepEqual(await invoke(main, 'start_window_capture', { windowId: 'screen:1', fps: 5 }), { ok: null })
    await waitFor('a frame', async () => (await frames(main)).count >= 1, 30000, 100)
    const before = stops()
    // Another hash route is the same document: the capture goes on.
    await main.evaluate(() => (location.hash = '#/e2e-elsewhere'))
    await resetFrames(main)
    await waitFor('frames after the route change', async () => (await frames(main)).count >= 2, 30000, 100)
    assert.equal(stops(), before)
    await main.reload()
    await waitFor('the stop after the reload', () => stops() === before + 1, 30000)
  })
})
