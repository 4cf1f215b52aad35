// Remote control through the real host: a phone (headless Chromium, support/phone.js) offers through the
// stand-in cloud, watches the screen as video and clicks on it; its leaving and a sign-out end the capture.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { waitFor, startDisplay, startHost, pageFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { signInThroughHost } = require('../support/session')
const { startPhone } = require('../support/phone')

const startLine = '[远程控制] 启动窗口捕获: screen:1 @ 15fps'
const stopLine = '[远程控制] 窗口捕获已停止'
// The engine notices a vanished phone after about 5.5 s; the peer then waits 12 s for it to come back.
const goneWithinMs = 5_500 + 12_000 + 10_000

describe('remote control from the phone', () => {
  let cloud
  let display
  let host
  let main
  let phone
  let folder
  let received

  const texts = (selector) => main.$$eval(selector, (nodes) => nodes.map((node) => node.textContent.trim()))
  const replies = async (type) => (await phone.replies()).filter((r) => r.type === type)
  const waitReplies = (type, count, timeoutMs = 20000) =>
    waitFor(`${count} ${type}`, async () => ((await replies(type)).length >= count ? replies(type) : null), timeoutMs)
  const lineCount = (line) => host.linesMatching(line).length
  const waitLineCount = (line, count, timeoutMs) => waitFor(`${count} × ${line}`, () => lineCount(line) >= count, timeoutMs)
  const mediaLines = () => (fs.existsSync(received) ? fs.readFileSync(received, 'utf8').split('\n') : [])

  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-remote-'))
    received = path.join(folder, 'received.log')
    cloud = await startCloud()
    display = await startDisplay()
    host = await startHost(display, {
      mediaServer: 'connect\nsend:{"data":null,"event":"e2e-hello"}\nserve:log',
      env: { STANDIN_RECV_LOG: received },
    })
    main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitFor('the nickname', async () => (await texts('[data-test="nickname"]'))[0] === '测试主播', 30000)
    await waitFor('the hall\'s cloud socket', () => [...cloud.sockets].some((c) => c.userId === 1001 && c.platform === 'pc' && c.ws.readyState === 1), 20000)
    phone = await startPhone(cloud)
  })

  after(async () => {
    await phone?.close()
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
    if (folder) fs.rmSync(folder, { recursive: true, force: true })
  })

  test('an offer from another user gets no answer, whoever the signal claims to be', async () => {
    const answerPath = '/user/live/remote/main/init-connection'
    const answers = () => cloud.requests.filter((r) => r.method === 'POST' && r.path === answerPath)
    const sdp = fs.readFileSync(path.join(__dirname, '../../../pages/src/remote/fixtures/offer-chromium156.sdp'), 'utf8')
    const offer = { type: 'offer', data: { sdp, type: 'offer' } }
    const before = answers().length
    for (const message of [
      { type: 'mainWebRTCMessage', data: { ...offer, from_user_id: 7 } },
      // The cloud writes the envelope's sender; the inner one is whatever the sender put there.
      { action: 'message', scene: 'director', data: { type: 'mainWebRTCMessage', from_user_id: 7, platform: 'app', data: { ...offer, from_user_id: 1001 } } },
    ])
      cloud.push(message, { userId: 1001 })
    // Signals are handled in order: once the own phone's offer is answered, the two before it were seen.
    await phone.connect()
    const posted = answers().slice(before)
    assert.equal(posted.length, 1, JSON.stringify(posted.map((r) => r.body.target_user_id)))
    assert.equal(posted[0].body.target_user_id, 1001)
  })

  test('the phone connects and gets one reply per capture source', async () => {
    const candidates = await phone.pcCandidates()
    assert.ok(candidates.length > 0, 'the PC posted its candidates')
    const candidate = candidates[0].body
    assert.deepEqual(Object.keys(candidate), ['type', 'from_user_id', 'target_user_id', 'iceData'])
    assert.deepEqual(Object.keys(candidate.iceData), ['candidate', 'sdpMid', 'sdpMLineIndex', 'usernameFragment'])
    await phone.send('get-all-windows-list')
    const first = (await waitReplies('get-all-windows-list-success', 1))[0]
    const all = await waitReplies('get-all-windows-list-success', first.data.count)
    assert.equal(all.length, first.data.count)
    assert.ok(all.every((r) => r.data.count === all.length))
    const screen = all.find((r) => r.data.source.id === 'screen:1')
    assert.ok(screen, JSON.stringify(all.map((r) => r.data.source.id)))
    assert.equal(screen.data.source.name, '屏幕1')
  })

  test('the screen shown arrives as 1080-line video', async () => {
    await phone.send('switch-float-window', { window_id: 'screen:1' })
    assert.deepEqual(await waitReplies('add-window-success', 1), [{ type: 'add-window-success', data: { window_id: 'screen:1' } }])
    await host.waitForLine(startLine)
    const video = await waitFor('1080-line video', async () => {
      const now = await phone.video()
      return now.frameHeight === 1080 && now.framesDecoded > 1 ? now : null
    }, 30000)
    assert.equal(video.frameWidth, 1920)
  })

  test('a click on the picture reaches the media server at screen coordinates', async () => {
    await host.waitForLine(/^\[WebSocket\] 客户端注册: velko-server/, 30000)
    await phone.send('click-screen', { x_ratio: 0.5, y_ratio: 0.5, screen_id: 'screen:1', type: 'left' })
    const click = '{"data":{"type":"left","x":960,"y":540},"event":"click"}'
    await waitFor('the click at the media server', () => mediaLines().includes(click), 10000)
  })

  test('closing the picture stops the capture', async () => {
    const stops = lineCount(stopLine)
    await phone.send('close-float-window')
    assert.deepEqual(await waitReplies('close-float-window-success', 1), [{ type: 'close-float-window-success', message: '关闭悬浮窗口成功' }])
    await waitLineCount(stopLine, stops + 1, 10000)
  })

  test('a phone that goes away stops the capture after the grace', async () => {
    await phone.send('switch-float-window', { window_id: 'screen:1' })
    await waitReplies('add-window-success', 2)
    await waitLineCount(startLine, 2, 10000)
    const stops = lineCount(stopLine)
    await phone.hangUp()
    await waitLineCount(stopLine, stops + 1, goneWithinMs)
  })

  test('signing out ends a session that shows the screen', async () => {
    await phone.connect()
    const added = (await replies('add-window-success')).length
    await phone.send('switch-float-window', { window_id: 'screen:1' })
    await waitReplies('add-window-success', added + 1)
    await waitLineCount(startLine, 3, 10000)
    const stops = lineCount(stopLine)
    await main.evaluate(() => window.__velko.invoke('emit_to_all_renderer', { channel: 'user-logout', data: null }))
    await waitLineCount(stopLine, stops + 1, 10000)
  })
})
