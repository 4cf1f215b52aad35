// The broadcast's sources and outputs in the real host, with the director console stand-in, the stand-in
// cloud and a fake phone: the console gets the remote hosts, a phone's WebRTC offer becomes a source with its
// signalling in order and the console's answer goes back to the phone, an SRT request is answered with the
// console's address (and a warning for a symmetric NAT), a plaza push starts and ends in the cloud, a plaza
// camera in the output scene is pulled and reported, a scene the console switches to pulls its plaza camera
// without waiting for the room's echo of the switch, and the console's end leaves nothing open in the cloud.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { onScreen, waitFor, startDisplay, startHost, pageFor, xWindows } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { fakePhone } = require('../support/camera-phone')
const { signInThroughHost, waitForRoute } = require('../support/session')
const { connectConsole } = require('../../standins/console-control')

const textOf = (page) => page.evaluate(() => document.body.innerText)
const mainOnScreen = (display) => xWindows(display).some((w) => w.width === 980 && w.height === 650 && onScreen(w))

const received = async (control) => (await control.request({ op: 'state' })).state.received
const ofCmd = (list, cmd) => list.filter((action) => action.cmd === cmd)
// The stand-in numbers the sources it adds from 1, in the order the adds arrive (every add succeeds here).
const sourceIdOf = (list, action) => list.filter((a) => a.cmd.startsWith('source_add_')).indexOf(action) + 1
const cloudPosts = (cloud, pathname) => cloud.requests.filter((r) => r.method === 'POST' && r.path === pathname).map((r) => r.body)

async function waitForCount(control, cmd, count, timeout_ms = 30000) {
  assert.deepEqual(await control.request({ op: 'wait', cmd, count, timeout_ms }), { ok: true, count })
}

describe('sources and outputs of a broadcast', () => {
  let display
  let cloud
  let host
  let main
  let control
  let phone
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-sources-'))
  const controlPath = path.join(home, 'console.sock')

  before(async () => {
    cloud = await startCloud()
    phone = fakePhone(cloud)
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    await waitFor('the hall', async () => (await textOf(main)).includes('测试主播'), 60000)
    await waitFor('the hall window on screen', () => mainOnScreen(display), 30000)
  })

  after(async () => {
    control?.close()
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  test('a started broadcast gives the console the remote hosts', async () => {
    const socketsBefore = cloud.sockets.size
    await main.click('[data-test="menu-openLive"]')
    control = await connectConsole(controlPath)
    await waitForCount(control, 'set_pro_certified', 1, 60000)
    await waitForCount(control, 'live_remote_host_list', 1)
    const [list] = ofCmd(await received(control), 'live_remote_host_list')
    assert.deepEqual(list.fields.hosts, [
      { user_id: 1001, nickname: '本机', is_self: true, online: true },
      { user_id: 4001, nickname: '转播车主机', is_self: false, online: true },
      { user_id: 4002, nickname: '备用主机', is_self: false, online: false },
    ])
    // The phone's signalling needs the broadcast's own cloud socket.
    await waitFor('the broadcast socket', () => cloud.sockets.size > socketsBefore, 30000)
  })

  test("a phone's offer becomes a source, its candidates follow in order, and the console's answer goes back", async () => {
    // The broadcast's socket may still be opening although the cloud counts it: the phone offers again
    // until the console has its source, as a phone whose offer got no answer does.
    for (let attempt = 0; ; attempt++) {
      await phone.offer('v=0 offer-1')
      const reply = await control.request({ op: 'wait', cmd: 'source_add_webrtc', count: 1, timeout_ms: 3000 })
      if (reply.ok) break
      assert.ok(attempt < 10, `no source after ${attempt + 1} offers: ${JSON.stringify(await control.request({ op: 'state' }))}`)
    }
    for (const n of [1, 2, 3]) await phone.candidate(`candidate:${n}`)
    await waitForCount(control, 'webrtc_signal', 4)
    const list = await received(control)
    const [add] = ofCmd(list, 'source_add_webrtc')
    assert.deepEqual(add.fields, { name: '远控机位[2001]' })
    const source = sourceIdOf(list, add)
    assert.deepEqual(
      ofCmd(list, 'webrtc_signal').map((a) => a.fields),
      [{ source_id: source, sdp: 'v=0 offer-1' }, ...[1, 2, 3].map((n) => ({ source_id: source, candidate: `candidate:${n}` }))],
    )
    await host.waitForLine('[VelkoDirector] source_add_webrtc name=远控机位[2001]')

    await control.request({ op: 'event', event: 'webrtc_signal', data: { source_id: source, sdp: 'v=0 answer-1' } })
    const signalPath = '/user/live/remote/index/init-connection'
    await waitFor('the answer in the cloud', () => cloudPosts(cloud, signalPath).length > 0)
    assert.deepEqual(cloudPosts(cloud, signalPath), [
      { type: 'answer', from_user_id: 1001, target_user_id: 2001, data: { sdp: 'v=0 answer-1', type: 'answer' } },
    ])

    // A second offer makes a new source and the first one leaves the console.
    await phone.offer('v=0 offer-2')
    await waitForCount(control, 'source_remove', 1)
    const after = await received(control)
    assert.equal(ofCmd(after, 'source_add_webrtc').length, 2)
    assert.deepEqual(ofCmd(after, 'source_remove')[0].fields, { source_id: source })
  })

  test('an SRT request in rendezvous mode behind a symmetric NAT warns and answers with the address', async () => {
    await control.request({ op: 'policy', cmd: 'source_add_srt', data: { nat: 'symmetric' } })
    await phone.srtRequest({ mode: 'rendezvous', public_addr: '203.0.113.7:40000' })
    await waitForCount(control, 'source_add_srt', 1)
    const [add] = ofCmd(await received(control), 'source_add_srt')
    assert.deepEqual(add.fields, { name: '远控机位[2001]', mode: 'rendezvous', phone_addr: '203.0.113.7:40000' })
    await waitFor('the NAT warning', async () => (await textOf(main)).includes('机位 2001 当前网络为对称型 NAT（symmetric），P2P 打洞大概率失败。'))
    const srtPath = '/user/live/remote/index/srt-response'
    await waitFor('the SRT response', () => cloudPosts(cloud, srtPath).length > 0)
    const [response] = cloudPosts(cloud, srtPath)
    assert.equal(response.type, 'srtStreamResponse')
    assert.equal(response.target_user_id, 2001)
    assert.equal(response.data.host, '127.0.0.1')
    assert.equal(typeof response.data.port, 'number')
    assert.equal(response.data.mode, 'rendezvous')
    assert.equal(response.data.nat, 'symmetric')
  })

  test('a plaza push starts and ends in the cloud with its console output', async () => {
    await control.request({ op: 'event', event: 'live_platform_start', data: { platform_id: 'plaza-1', kind: 'plaza', camera_id: 3101 } })
    await waitForCount(control, 'output_add_rtmp', 1)
    const pushes = () => cloud.state.cameras.pushes
    assert.equal(pushes().length, 1)
    assert.equal(pushes()[0].ended, false)
    // The output id has come back to the page once a stop removes it from the console.
    await control.request({ op: 'event', event: 'live_stop', data: {} })
    await waitForCount(control, 'output_remove', 1)
    assert.deepEqual(ofCmd(await received(control), 'output_remove')[0].fields, { output_id: 1 })
    await waitFor('the push ended', () => pushes()[0].ended)
  })

  test('a plaza camera in the output scene is pulled, and hiding it ends the pull in the cloud', async () => {
    const content = JSON.stringify({ tag: 'Rect', x: 0, y: 0, width: 640, height: 360, deviceId: 'plaza:3101', plazaId: 31 })
    await cloud.control('live-room-message', {
      type: 'addSceneMtr',
      data: { id: 399, scene_id: 201, name: '广场机位', type: 'diy', content, status: 1, is_lock: 0, z_index: 9 },
    })
    await waitForCount(control, 'source_add_relay', 1)
    const [add] = ofCmd(await received(control), 'source_add_relay')
    assert.equal(add.fields.name, '广场机位[3101]')
    const relays = () => cloud.state.cameras.relays
    assert.equal(relays().length, 1)

    const removesBefore = ofCmd(await received(control), 'source_remove').length
    await cloud.control('live-room-message', { type: 'mtrStatusChange', data: { id: 399, status: 0 } })
    await waitForCount(control, 'source_remove', removesBefore + 1)
    await waitFor('the relay reported ended', () => relays()[0].ended)
    assert.equal(relays()[0].cameras.length, 1)
    assert.equal(relays()[0].cameras[0].cameraId, 3101)
  })

  test("a scene the console switches to pulls its plaza camera at once, and the room's echo of the switch changes nothing", async () => {
    // A plaza camera in a scene nobody shows yet pulls nothing.
    const content = JSON.stringify({ tag: 'Rect', x: 0, y: 0, width: 640, height: 360, deviceId: 'plaza:3101', plazaId: 31 })
    const addsBefore = ofCmd(await received(control), 'source_add_relay').length
    const syncsBefore = ofCmd(await received(control), 'scene_sync').length
    const relaysBefore = cloud.state.cameras.relays.length
    await cloud.control('live-room-message', {
      type: 'addSceneMtr',
      data: { id: 398, scene_id: 203, name: '广场机位', type: 'diy', content, status: 1, is_lock: 0, z_index: 9 },
    })
    await waitForCount(control, 'scene_sync', syncsBefore + 1)
    assert.equal(cloud.state.cameras.relays.length, relaysBefore)

    const switchPath = '/user/live/scene/switch'
    const switches = () => cloud.requests.filter((r) => r.method === 'PUT' && r.path === switchPath).map((r) => r.body)
    const switchesBefore = switches().length
    const consoleSwitchesBefore = ofCmd(await received(control), 'scene_switch').length
    await control.request({ op: 'event', event: 'scene_switch', data: { id: 203 } })
    // The stand-in room never echoes the switch: the pull must not wait for it.
    await waitForCount(control, 'source_add_relay', addsBefore + 1)
    const add = ofCmd(await received(control), 'source_add_relay').at(-1)
    assert.equal(add.fields.name, '广场机位[3101]')
    assert.equal(cloud.state.cameras.relays.length, relaysBefore + 1)
    await waitFor('the switch in the cloud', () => switches().length > switchesBefore)
    assert.equal(switches().at(-1).output_scene_id, 203)

    // The room repeats the switch to every device of the broadcast, this one included. The echo is neither
    // played back to the console nor a second pull; the scene sync after it shows it was handled.
    await cloud.control('live-room-message', {
      type: 'switchOutputScene',
      data: { room_id: 3001, output_scene_id: 203, editing_scene_id: switches().at(-1).editing_scene_id, event_type: 'switchOutputScene' },
    })
    const syncsAfter = ofCmd(await received(control), 'scene_sync').length
    await cloud.control('live-room-message', {
      type: 'addSceneMtr',
      data: { id: 397, scene_id: 202, name: '标记', type: 'diy', content: JSON.stringify({ tag: 'Rect', x: 0, y: 0, width: 10, height: 10 }), status: 1, is_lock: 0, z_index: 1 },
    })
    await waitForCount(control, 'scene_sync', syncsAfter + 1)
    assert.equal(ofCmd(await received(control), 'scene_switch').length, consoleSwitchesBefore)
    assert.equal(ofCmd(await received(control), 'source_add_relay').length, addsBefore + 1)
    assert.equal(cloud.state.cameras.relays.length, relaysBefore + 1)
  })

  // The main window is hidden during the broadcast: what it has to say reaches the desktop instead.
  test('a camera list the cloud fails to give reaches the console as nothing, never as no cameras, and the desktop is told', async () => {
    const told = (text) => host.waitForLine(`[通知] 主窗口隐藏，桌面通知: ${text}`, 60000)
    const failing = { method: 'GET', path: '/user/assistant/remote-cps', status: 502, body: 'Bad Gateway', times: 100 }
    await cloud.control('force', failing)
    const listsBefore = ofCmd(await received(control), 'remote_camera_list').length
    await control.request({ op: 'event', event: 'remote_camera_list_request', data: {} })
    await told('获取机位列表失败')
    assert.equal(ofCmd(await received(control), 'remote_camera_list').length, listsBefore)
    cloud.forced = cloud.forced.filter((forced) => forced.path !== failing.path)
    await control.request({ op: 'event', event: 'remote_camera_list_request', data: {} })
    await waitForCount(control, 'remote_camera_list', listsBefore + 1)
    const lists = ofCmd(await received(control), 'remote_camera_list')
    assert.ok(lists.every((list) => list.fields.cameras.length > 0), JSON.stringify(lists))

    // A camera add lost to a server fault is not blamed on its name; the list that follows is read again.
    const mountListsBefore = ofCmd(await received(control), 'live_mount_camera_list').length
    await cloud.control('force', { method: 'POST', path: '/user/plaza/mount/cameras', status: 502, body: 'Bad Gateway', times: 1 })
    await control.request({ op: 'event', event: 'live_mount_camera_add', data: { plaza_id: 31, name: '新机位' } })
    await told('新增机位未能完成，请稍后重试')
    await waitForCount(control, 'live_mount_camera_list', mountListsBefore + 1)
    assert.equal(host.linesMatching(/新增机位失败，请检查机位名称是否重复/).length, 0)
  })

  test("the console's end leaves nothing open in the cloud", async () => {
    await control.request({
      op: 'event',
      event: 'live_platform_start',
      data: { platform_id: 'host-1', kind: 'remote_host', target_user_id: 4001, push_mode: 'relay', width: 1920, height: 1080, fps: 30 },
    })
    await control.request({ op: 'event', event: 'live_platform_start', data: { platform_id: 'plaza-2', kind: 'plaza', camera_id: 3102 } })
    await waitForCount(control, 'output_add_rtmp', 3)
    const { remoteRelays, pushes } = cloud.state.cameras
    assert.deepEqual(remoteRelays.map((r) => [r.target, r.width, r.stopped]), [[4001, 1920, false]])
    await control.requestAndClose({ op: 'quit' })
    control = null
    // The plaza pulls end in the same sweep, each after its own call: waited for like the outputs.
    await waitFor('every output and pull ended in the cloud', () =>
      cloud.state.cameras.remoteRelays.every((r) => r.stopped) &&
      cloud.state.cameras.pushes.every((p) => p.ended) &&
      cloud.state.cameras.relays.every((r) => r.ended),
    )
    assert.equal(pushes.length, 2)
  })
})
