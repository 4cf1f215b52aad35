// A broadcast started from the hall in the real host, with the director console stand-in and the stand-in
// cloud: the console receives the user's scenes and settings, the main window hides, console and cloud stay
// in step both ways, the console's stream error reaches the desktop's notification service while the main
// window is hidden, and the console's end brings the main window back. A console that never says hello
// leaves the main window shown with the failure toast.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { onScreen, waitFor, startDisplay, startHost, pageFor, xWindows } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { signInThroughHost, waitForRoute } = require('../support/session')
const { startNotificationService } = require('../support/notifications')
const { connectConsole } = require('../../standins/console-control')

const textOf = (page) => page.evaluate(() => document.body.innerText)
const mainOnScreen = (display) => xWindows(display).some((w) => w.width === 980 && w.height === 650 && onScreen(w))

// The hall's text can paint before its window reaches the hall's size, so both are awaited: a start pressed
// earlier would read the still-small window as already hidden.
async function signIn(main, display) {
  await signInThroughHost(main)
  await waitForRoute(main, '/', 60000)
  await waitFor('the hall', async () => (await textOf(main)).includes('测试主播'), 60000)
  await waitFor('the hall window on screen', () => mainOnScreen(display), 30000)
}

const pressStart = (main) => main.click('[data-test="menu-openLive"]')

const syncedScenes = (state) => state.received.filter((a) => a.cmd === 'scene_sync').length

// True when wanted appears in list in order, other entries allowed between.
function isSubsequence(wanted, list) {
  let at = 0
  for (const item of list) if (item === wanted[at]) at++
  return at === wanted.length
}

describe('a live start from the hall', () => {
  let display
  let cloud
  let host
  let main
  let control
  let notifications
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-live-'))
  const controlPath = path.join(home, 'console.sock')

  before(async () => {
    cloud = await startCloud()
    display = await startDisplay()
    notifications = await startNotificationService()
    host = await startHost(display, {
      home,
      standins: true,
      env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai', ...notifications.env },
    })
    main = await pageFor(host, 'main')
    await signIn(main, display)
  })

  after(async () => {
    control?.close()
    await host?.stop()
    await notifications?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  test('the console receives every scene, then the choices, settings and match; the main window hides', async () => {
    await pressStart(main)
    control = await connectConsole(controlPath)
    assert.deepEqual(await control.request({ op: 'wait', cmd: 'scene_sync', count: 3, timeout_ms: 60000 }), { ok: true, count: 3 })
    // The settings come last before the hide; the console reads them on its own socket, so wait for them there.
    assert.deepEqual(await control.request({ op: 'wait', cmd: 'set_pro_certified', count: 1, timeout_ms: 30000 }), { ok: true, count: 1 })
    await waitFor('the main window hidden', () => !mainOnScreen(display), 30000)
    const { state } = await control.request({ op: 'state' })
    assert.deepEqual(state.scenes.map((s) => [s.id, s.name, s.materials.length]), [
      ['201', '比赛画面', 3],
      ['202', '中场休息', 1],
      ['203', '赛后采访', 0],
    ])
    // Layers ascend, and the sponsor image arrives inlined.
    const [sponsor, banner, scoreBar] = state.scenes[0].materials
    assert.deepEqual([sponsor.id, banner.id, scoreBar.id], ['303', '302', '301'])
    assert.match(JSON.stringify(sponsor.doc), /data:image\/svg\+xml;base64,/)
    const order = state.received.map((a) => a.cmd)
    assert.ok(isSubsequence(['scene_sync', 'scene_sync', 'scene_sync', 'scene_edit', 'scene_switch', 'set_lang', 'set_certified', 'set_avatar', 'set_pro_certified'], order), order.join(','))
    assert.equal(state.output_scene, '201')
    assert.equal(state.editing_scene, '202')
    assert.deepEqual(state.settings.set_lang, { lang: 'zh-cn' })
    assert.deepEqual(state.settings.set_certified, { certified: true })
    await host.waitForLine('[VelkoDirector] scene_sync id=201 name=比赛画面 materials=3')
  })

  test('a material the console adds reaches the cloud and comes back in one sync', async () => {
    const before = syncedScenes((await control.request({ op: 'state' })).state)
    await control.request({
      op: 'event',
      event: 'material_add',
      data: { scene_id: '203', kind: 'text', name: '采访嘉宾', element: { type: 'text', x: 100, y: 100, w: 400, h: 80, text: '嘉宾：张三' } },
    })
    await waitFor('the material in the cloud', () => cloud.state.live.scenes.find((s) => s.id === 203).materials.some((m) => m.name === '采访嘉宾'), 20000)
    assert.deepEqual(await control.request({ op: 'wait', cmd: 'scene_sync', count: before + 1, timeout_ms: 20000 }), { ok: true, count: before + 1 })
    // A second sync for the same addition must not follow: ask for one and expect the wait to run out.
    const extra = await control.request({ op: 'wait', cmd: 'scene_sync', count: before + 2, timeout_ms: 1500 })
    assert.equal(extra.ok, false)
    const { state } = await control.request({ op: 'state' })
    assert.equal(syncedScenes(state), before + 1)
    assert.equal(state.scenes.find((s) => s.id === '203').materials.length, 1)
  })

  test('a room message editing a material re-syncs its scene once', async () => {
    // The hall keeps a socket of its own; the broadcast's is the second one of this user.
    await waitFor('the broadcast socket', () => [...cloud.sockets].filter((c) => c.userId === 1001 && c.ws.readyState === 1).length >= 2, 20000)
    const before = syncedScenes((await control.request({ op: 'state' })).state)
    const material = { ...cloud.state.live.scenes[1].materials[0], name: '中场字幕（改）' }
    const reply = await cloud.control('live-room-message', { type: 'editSceneMtr', data: material, platform: 'pc' })
    assert.equal(reply.data.sent >= 1, true)
    assert.deepEqual(await control.request({ op: 'wait', cmd: 'scene_sync', count: before + 1, timeout_ms: 20000 }), { ok: true, count: before + 1 })
    // Any further sync would be a second one for the same message: ask for it and expect the wait to run out.
    const extra = await control.request({ op: 'wait', cmd: 'scene_sync', count: before + 2, timeout_ms: 1500 })
    assert.equal(extra.ok, false)
    const { state } = await control.request({ op: 'state' })
    assert.equal(state.received.filter((a) => a.cmd === 'scene_sync').length, before + 1)
  })

  test('a stream error while the main window is hidden reaches the desktop as a notification, and the page as a toast', async () => {
    assert.equal(mainOnScreen(display), false)
    const message = '机位2 拉流失败 <rtmp://10.0.0.2/live>'
    await control.request({ op: 'event', event: 'stream_error', data: { message } })
    const shown = await notifications.waitForShown('of the stream error', (n) => n.body.includes('机位2 拉流失败'))
    // Notification services read markup in the body: the console's text arrives escaped, to show as it is.
    assert.deepEqual([shown.app_name, shown.summary, shown.body, shown.urgency],
      ['Velko Sports', 'Velko Sports', '机位2 拉流失败 &lt;rtmp://10.0.0.2/live&gt;', 2])
    await waitFor('the toast in the hidden page', async () => (await textOf(main)).includes(message), 20000)
  })

  test("the console's end brings the main window back and releases the seat", async () => {
    await control.requestAndClose({ op: 'quit' })
    control = null
    await waitFor('the main window back', () => mainOnScreen(display), 30000)
    await waitFor('the seat released', () => cloud.state.live.seat.released.length > 0, 20000)
  })

  test('a console that quits while the start asks for the camera permission ends the start, which says so', async () => {
    const requestsBefore = cloud.requests.length
    const since = () => cloud.requests.slice(requestsBefore)
    const socketsBefore = cloud.sockets.size
    const releasedBefore = cloud.state.live.seat.released.length
    const permissionPath = '/user/live/remote/camera/permission'
    await cloud.control('delay', { method: 'GET', path: permissionPath, ms: 8000 })
    try {
      await pressStart(main)
      control = await connectConsole(controlPath, { attempts: 1500 })
      await waitFor('the start asking for the camera permission', () => since().some((r) => r.path === permissionPath), 60000)
      const { received } = (await control.request({ op: 'state' })).state
      assert.equal(received.filter((a) => a.cmd === 'set_lang').length, 0)
      await control.requestAndClose({ op: 'quit' })
      control = null
      await waitFor('the toast', async () => (await textOf(main)).includes('导播台已退出，直播未开始'), 30000)
      if (process.env.VELKO_E2E_SHOTS) await main.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, 'console-left-start.png') })
      assert.ok(mainOnScreen(display))
      await waitFor('the seat released', () => cloud.state.live.seat.released.length > releasedBefore, 20000)
      assert.equal(cloud.sockets.size, socketsBefore)
    } finally {
      await cloud.control('delay', { method: 'GET', path: permissionPath, ms: 0 })
    }
  })
})

describe('a console that never says hello', () => {
  let display
  let cloud
  let host
  let main

  before(async () => {
    cloud = await startCloud()
    display = await startDisplay()
    host = await startHost(display, { standins: true, env: { STANDIN_HELLO: 'never', TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await signIn(main, display)
  })

  after(async () => {
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  test('leaves the main window shown with the failure toast, the console stopped and the seat released', async () => {
    await pressStart(main)
    await waitFor('the failure toast', async () => (await textOf(main)).includes('导播台初始化失败，请重试'), 40000)
    assert.ok(mainOnScreen(display))
    await host.waitForLine(/VelkoDirector 退出/, 20000)
    await waitFor('the seat released', () => cloud.state.live.seat.released.length > 0, 20000)
  })
})
