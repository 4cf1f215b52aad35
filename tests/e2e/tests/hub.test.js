// The hub through the real host beside the sibling programs' stand-ins: the start with the media server,
// the director console driven from a page, local clients and plugins on the loopback port, the media
// server's restart after its connection has gone, and the stand-ins' end with the host.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const WebSocket = require('ws')
const { onScreen, unexpectedFallback, processesIn, waitFor, startDisplay, startHost, pageFor, xWindows, isMainWindow } = require('../support/host')

const invoke = (page, command, args) =>
  page.evaluate((c, a) => window.__velko.invoke(c, a).then((value) => ({ ok: value }), (error) => ({ error })), command, args)

const lineTexts = (entries) => entries.map(({ line }) => line)

async function hubPort(host) {
  const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
  return Number(line.match(/(\d+)$/)[1])
}

// A local client: every text it receives, and a way to wait for the nth one.
function openClient(port, options = {}) {
  const socket = new WebSocket(`ws://127.0.0.1:${port}/`, options)
  const received = []
  socket.on('message', (data, binary) => {
    if (!binary) received.push(data.toString('utf8'))
  })
  const opened = new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.on('error', reject)
    socket.once('unexpected-response', (request, response) => reject(new Error(`HTTP ${response.statusCode}`)))
  })
  const closed = new Promise((resolve) => socket.once('close', resolve))
  return {
    socket,
    received,
    opened,
    closed,
    waitForTexts: (count, what) => waitFor(what || `${count} texts`, () => received.length >= count && received.slice(0, count), 20000),
  }
}

// The HTTP status of a refused upgrade request, or "open" when the hub accepted it.
function handshakeOutcome(port, options) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`ws://127.0.0.1:${port}/`, options)
    socket.once('unexpected-response', (request, response) => {
      resolve(response.statusCode)
      request.destroy()
    })
    socket.once('open', () => {
      resolve('open')
      socket.close()
    })
    socket.on('error', (error) => reject(error))
  })
}

// Listeners in a page that record the payloads of the given events in arrival order.
async function recordEvents(page, names) {
  await page.evaluate(async (list) => {
    window.__e2eHub = []
    for (const name of list) await window.__velko.listen(name, (payload) => window.__e2eHub.push([name, payload]))
  }, names)
}

const recorded = (page, name) => page.evaluate((n) => window.__e2eHub.filter(([event]) => event === n).map(([, p]) => p), name)

const waitForEvent = (page, name, count = 1) =>
  waitFor(`${count} × ${name} in the page`, async () => {
    const seen = await recorded(page, name)
    return seen.length >= count ? seen : null
  }, 20000, 100)

// One host with the stand-ins as they come: the media server connects and says nothing, so the hub names
// it after 3 seconds; the director console says hello, answers every command and quits on request.
describe('the hub beside the stand-ins', () => {
  let display
  let host
  let main
  let port
  let install
  let received

  before(async () => {
    display = await startDisplay()
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
    received = path.join(home, 'studio-received.log')
    // The scripted console echoes each action back in its result, which these tests read.
    const studio = 'connect\nsend:{"client":"velko-studio","type":"hello","version":"standin"}\nserve:answer,quit,log'
    host = await startHost(display, { home, standins: true, env: { STANDIN_RECV_LOG: received, STANDIN_SCRIPT_STUDIO: studio } })
    install = host.resourceDir
    main = await pageFor(host, 'main')
    await recordEvents(main, ['director:connected', 'director:cmd-result', 'director:exited', 'system-ready'])
    port = await hubPort(host)
  })

  after(async () => {
    if (host) {
      await host.stop()
      fs.rmSync(host.home, { recursive: true, force: true })
    }
    if (display) await display.stop()
  })

  test('the hub starts the media server, names it, raises system-ready once and the launch window hands over', async () => {
    const both = await host.waitForLine(/^\[引导\] 两个信号均已就绪/, 30000)
    const handed = lineTexts(host.stdout.filter(({ at }) => at <= both.at))
    const order = [
      `[WebSocket] 服务器已启动，端口: ${port}`,
      `[WebSocket] 启动 VelkoServer: ${path.join(install, 'velko-server')}`,
      '[WebSocket] 新客户端已连接，当前连接数: 1',
      '[WebSocket] 客户端注册: velko-server ',
      '[系统] 就绪，通知渲染进程',
      '[引导] 收到 system-ready 信号',
    ]
    const positions = order.map((text) => handed.indexOf(text))
    assert.ok(positions.every((at, i) => at >= 0 && (i === 0 || at > positions[i - 1])), `lines out of order:\n${handed.join('\n')}`)
    assert.ok(handed.includes('[引导] 收到 main:rendered 信号'))
    await waitFor('the launch window to close', () => !xWindows(display).some((w) => w.width === 800 && w.height === 750), 20000)
    await waitFor('the main window on screen', () => xWindows(display).some((w) => isMainWindow(w) && onScreen(w)), 10000)
    // The hand-over came from both signals, not from the coordinator's 8-second fallback.
    assert.deepEqual(unexpectedFallback(host, both.at), [])
    for (const once of ['[系统] 就绪，通知渲染进程', '[引导] 收到 system-ready 信号', '[WebSocket] 客户端注册: velko-server ']) {
      assert.equal(host.linesMatching(once).length, 1, once)
    }
    assert.deepEqual(host.linesMatching(/^\[WebSocket\] 启动 VelkoServer/).length, 1)
  })

  test('a page starts the director console, sends it a command, gets its result and stops it', async () => {
    assert.deepEqual(await invoke(main, 'director_start', {}), { ok: null })
    const [connected] = await waitForEvent(main, 'director:connected')
    assert.deepEqual(connected, { client: 'velko-studio', version: 'standin' })
    await host.waitForLine('[WebSocket] 客户端注册: velko-studio standin')

    const number = await invoke(main, 'director_send_cmd', { action: { cmd: 'ping' } })
    assert.deepEqual(number, { ok: 1 }, 'the first command of the process is number 1')
    const [result] = await waitForEvent(main, 'director:cmd-result')
    assert.deepEqual(result, { data: { cmd: 'ping' }, error: null, id: 1, ok: true, type: 'result' })
    assert.equal(fs.readFileSync(received, 'utf8').split('\n')[0], '{"action":{"cmd":"ping"},"id":1,"type":"cmd"}')
    await host.waitForLine('[Director] 下行 Cmd #1: {"cmd":"ping"}')

    assert.deepEqual(await invoke(main, 'director_stop', {}), { ok: null })
    await waitForEvent(main, 'director:exited')
    await host.waitForLine('[WebSocket] VelkoDirector 退出，代码: Some(0)')
    assert.deepEqual(fs.readFileSync(received, 'utf8').split('\n').filter(Boolean), [
      '{"action":{"cmd":"ping"},"id":1,"type":"cmd"}',
      '{"action":{"cmd":"quit"},"id":2,"type":"cmd"}',
    ])
    assert.ok(host.stdout.some(({ line }) => line === '[Director] 退出登录 → 已下发 Quit'))
    // The console quit by itself on the request: it was not terminated.
    assert.deepEqual(host.linesMatching(/优雅退出超时/), [])
    await waitFor('the console process to end', () => !processesIn(install).some(({ name }) => name === 'velko-studio'), 10000)
    // The media server is still connected, so the console's going starts no restart.
    assert.deepEqual(host.linesMatching(/所有客户端已断开/, host.stderr), [])
  })

  test('a client with an Origin or a foreign Host is refused at the handshake; a local one connects', async () => {
    const cases = [
      ['an Origin header', { origin: 'http://127.0.0.1:8080' }, 403],
      ['an application-origin page', { origin: 'velko://localhost' }, 403],
      ['a foreign Host', { headers: { Host: `example.com:${port}` } }, 403],
      ['another port in Host', { headers: { Host: `127.0.0.1:${port + 1}` } }, 403],
      ['no Origin, Host 127.0.0.1', {}, 'open'],
      ['no Origin, Host localhost', { headers: { Host: `localhost:${port}` } }, 'open'],
    ]
    for (const [what, options, expected] of cases) assert.equal(await handshakeOutcome(port, options), expected, what)
    assert.equal(host.linesMatching(/^\[WebSocket\] 握手失败: /, host.stderr).length, 4)
  })

  test('a plugin registers, hears its own online broadcast, and reaches and is reached by the pages', async () => {
    const plugin = openClient(port)
    await plugin.opened
    plugin.socket.send(JSON.stringify({ type: 'plugin:register', pluginId: 'p1' }))
    assert.deepEqual(await plugin.waitForTexts(2, 'the answer and the broadcast'), [
      `{"pluginId":"p1","port":${port},"type":"plugin:registered"}`,
      '{"data":{"displayName":"p1","pluginId":"p1"},"event":"plugin:online","pluginId":"server","type":"plugin:broadcast"}',
    ])
    await host.waitForLine('[WebSocket] 插件注册: p1 (p1)')
    assert.deepEqual(await invoke(main, 'plugin_get_ws_port', {}), { ok: port })
    assert.deepEqual(await invoke(main, 'plugin_list', {}), { ok: [{ count: 1, displayName: 'p1', pluginId: 'p1' }] })
    assert.deepEqual(await invoke(main, 'plugin_broadcast_event', { event: 'score', data: { home: 2 } }), { ok: null })
    const texts = await plugin.waitForTexts(3, 'the page\'s broadcast')
    assert.equal(texts[2], '{"data":{"home":2},"event":"score","pluginId":"server","type":"plugin:broadcast"}')

    // A second plugin sees the first one go.
    const other = openClient(port)
    await other.opened
    other.socket.send(JSON.stringify({ type: 'plugin:register', pluginId: 'p2', name: 'Second' }))
    await other.waitForTexts(2)
    plugin.socket.close()
    await plugin.closed
    const seen = await other.waitForTexts(3, 'plugin:offline')
    assert.equal(seen[2], '{"data":{"pluginId":"p1"},"event":"plugin:offline","pluginId":"server","type":"plugin:broadcast"}')
    other.socket.close()
    await other.closed
    await waitFor('no plugin left', async () => (await invoke(main, 'plugin_list', {})).ok.length === 0)
  })

  test('destroying the main window ends the host with 0 and the stand-ins with it', async () => {
    // Both sibling programs run at the end: the media server and a console started again.
    assert.deepEqual(await invoke(main, 'director_start', {}), { ok: null })
    await waitForEvent(main, 'director:connected', 2)
    const running = processesIn(install).map(({ name }) => name).sort()
    assert.deepEqual(running, ['velko-live', 'velko-server', 'velko-studio'])
    await main.close()
    const { code, signal } = await Promise.race([host.exited, new Promise((resolve) => setTimeout(() => resolve({ code: 'still running' }), 20000))])
    assert.deepEqual({ code, signal }, { code: 0, signal: null })
    await waitFor('no stand-in left', () => processesIn(install).length === 0, 10000)
    // The exit step ends the media server on purpose: no restart is announced.
    assert.deepEqual(host.linesMatching(/所有客户端已断开/, host.stderr), [])
  })
})

// The media server stand-in names itself at once; its process is then killed from outside.
describe('the media server restart', () => {
  let display
  let host

  before(async () => {
    display = await startDisplay()
    host = await startHost(display, { mediaServer: 'connect\nsend:{"event":"online"}\nserve:log' })
  })

  after(async () => {
    if (host) await host.stop()
    if (display) await display.stop()
  })

  test('the last client going restarts the media server once, about 2 seconds later', async () => {
    await host.waitForLine('[WebSocket] 客户端注册: velko-server ', 30000)
    const servers = () => processesIn(host.resourceDir).filter(({ name }) => name === 'velko-server').map(({ pid }) => pid)
    const [first] = await waitFor('the media server process', () => servers().length === 1 && servers())
    process.kill(first, 'SIGKILL')
    const gone = await host.waitForLine('[WebSocket] 所有客户端已断开，2秒后自动重启 velko-server...', 20000, host.stderr)
    await host.waitForLine(/^\[WebSocket\] VelkoServer 退出，代码: /)
    const restarted = await waitFor('the second start', () => host.linesMatching(/^\[WebSocket\] 启动 VelkoServer: /)[1], 20000)
    assert.ok(restarted.at - gone.at >= 1900, `restarted ${restarted.at - gone.at} ms after the last client went`)
    await waitFor('the new media server registered', () => host.linesMatching('[WebSocket] 客户端注册: velko-server ').length === 2, 20000)
    const [second] = await waitFor('the new media server process', () => servers().length === 1 && servers())
    assert.notEqual(second, first)
    // Once: one announcement, two starts in all, and system-ready was not raised again.
    assert.equal(host.linesMatching(/所有客户端已断开/, host.stderr).length, 1)
    assert.equal(host.linesMatching(/^\[WebSocket\] 启动 VelkoServer: /).length, 2)
    assert.equal(host.linesMatching('[系统] 就绪，通知渲染进程').length, 1)
  })
})
