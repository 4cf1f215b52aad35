// The page shell in the real host: the sign-in guard, the start reports of each window, tool windows
// opened by hub clients, the title bar's buttons on their own window, and the language switch.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const WebSocket = require('ws')
const { waitFor, startDisplay, startHost, pageFor, xWindows } = require('../support/host')
const { invoke, record, recorded, awaitRecorded, netWmState, mapState } = require('../support/pages')
const { startCloud, buildOrigins } = require('../support/cloud')

const hashOf = (page) => page.evaluate(() => location.hash)
const toolboxButtons = (page) =>
  page.$$eval('.toolbox [data-toolbox]', (buttons) => buttons.map((b) => b.getAttribute('data-toolbox')))
const textOf = (page) => page.evaluate(() => document.body.innerText)
const waitForText = (page, text, timeoutMs) =>
  waitFor(`"${text}" on the page`, async () => (await textOf(page)).includes(text), timeoutMs)

async function hubPort(host) {
  const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
  return Number(line.match(/(\d+)$/)[1])
}

async function hubClient(port) {
  const socket = new WebSocket(`ws://127.0.0.1:${port}/`)
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  socket.send(JSON.stringify({ type: 'hello', client: 'e2e-console' }))
  return socket
}

// The host's X window of that inner size, whatever its title.
const windowSized = (display, width, height) =>
  waitFor(`a ${width} x ${height} window`, () => {
    for (const line of display.run('xwininfo', ['-root', '-tree']).split('\n')) {
      const match = line.match(/^\s*(0x[0-9a-f]+) "[^"]*": \("velko-live"[^)]*\)\s+(\d+)x(\d+)/)
      if (match && Number(match[2]) === width && Number(match[3]) === height) return { id: match[1], width, height }
    }
    return null
  }, 60000)

const signedInAccount = () => ({
  token: 'seed-token-1001',
  refreshToken: 'seed-refresh-1001',
  user: { id: 1001, avatar: '', nickname: '测试主播', phone: '13800138000', gender: 1, groupId: 0, status: 1 },
  anchor: null,
  needRefresh: false,
  version: Math.floor(Date.now() / 1000),
})

describe('the page shell', () => {
  let display
  let cloud
  let host
  let main
  let hub

  before(async () => {
    cloud = await startCloud()
    display = await startDisplay()
    host = await startHost(display)
    main = await pageFor(host, 'main')
    hub = await hubClient(await hubPort(host))
  })

  after(async () => {
    hub?.close()
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  test('a signed-out main window shows sign-in with its title bar', async () => {
    await waitFor('the sign-in route', async () => (await hashOf(main)) === '#/login', 60000)
    await waitFor('the title bar', async () => (await toolboxButtons(main)).length > 0, 60000)
    assert.deepEqual(await toolboxButtons(main), ['help', 'close'])
    // Only the title, logo and spacer move the window; its buttons never do.
    const marked = await main.$$eval('[data-velko-drag-region]', (nodes) =>
      nodes.map((n) => n.className).filter((name) => typeof name === 'string' && name.includes('toolbox__button')),
    )
    assert.deepEqual(marked, [])
  })

  test('the page reads the build\'s settings and asks the shell about its own window', async () => {
    const origins = buildOrigins()
    const seen = await main.evaluate(async () => ({
      config: { ...window.__velko.config },
      frozen: Object.isFrozen(window.__velko.config),
      label: await window.__velko.shell('window.label'),
      osType: await window.__velko.shell('os.type'),
      onTop: await window.__velko.shell('window.is_always_on_top'),
      refused: await window.__velko.shell('window.set_title', { title: 'x' }).then(() => 'answered', (error) => String(error)),
    }))
    const { iceServers, ...settings } = seen.config
    assert.match(iceServers, /^(stuns?|turns?):\S+( (stuns?|turns?):\S+)*$/)
    assert.deepEqual(settings, {
      cloudApiOrigin: origins.cloudApiOrigin,
      cloudWsOrigin: origins.cloudWsOrigin,
      customerServiceUrl: origins.customerServiceUrl,
      scanLoginOrigin: origins.scanLoginOrigin,
      storageOrigin: origins.storageOrigin,
    })
    assert.equal(seen.frozen, true)
    assert.deepEqual([seen.label, seen.osType, seen.onTop], ['main', 'linux', false])
    assert.match(seen.refused, /not allowed/)
  })

  test('the help button opens the help window, shown once its page reports ready', async () => {
    await record(main, 'window-ready')
    await main.click('.toolbox [data-toolbox="help"]')
    await awaitRecorded(main, 'window-ready', (payload) => payload && payload.name === 'help')
    const help = await pageFor(host, 'help', 90000)
    await waitForText(help, '客户服务与帮助中心')
    assert.ok((await textOf(help)).includes('点击右上角联系客服，立即获取帮助'))
    const shown = await waitFor('the help window', () => xWindows(display).find((w) => w.width === 800 && w.height === 500))
    assert.equal(mapState(display, shown.id), 'IsViewable')
    assert.deepEqual(await toolboxButtons(help), ['close'])
  })

  test('a reloaded main page raises main:rendered after its first view', async () => {
    const help = await pageFor(host, 'help', 90000)
    await record(help, 'main:rendered')
    await main.reload()
    await waitFor('main:rendered in the help window', async () => (await recorded(help, 'main:rendered')).length > 0, 60000)
    main = await pageFor(host, 'main', 90000)
  })

  test('a signed-out window on a guarded route shows sign-in', async () => {
    hub.send(JSON.stringify({ type: 'plugin:open', pluginId: 'assistant', params: null }))
    const assistant = await pageFor(host, 'assistant', 90000)
    await waitFor('sign-in in the assistant window', async () => (await hashOf(assistant)) === '#/login', 60000)
  })

  test('a hub client\'s "plugin:open" for games opens the 980 x 700 tool window', async () => {
    assert.deepEqual(await invoke(main, 'set_account_info', { info: signedInAccount() }), { ok: null })
    hub.send(JSON.stringify({ type: 'plugin:open', pluginId: 'games', params: null }))
    const games = await pageFor(host, 'games', 90000)
    await waitFor('the games route', async () => (await hashOf(games)) === '#/plugin/games', 60000)
    await windowSized(display, 980, 700)
  })

  test('the title bar\'s buttons act on their own window', async () => {
    hub.send(JSON.stringify({ type: 'plugin:open', pluginId: 'uploader', params: { load: 0 } }))
    const uploader = await pageFor(host, 'uploader', 90000)
    await waitForText(uploader, '暂无上传任务', 60000)
    assert.equal(await hashOf(uploader), '#/plugin/uploader')
    assert.deepEqual(await toolboxButtons(uploader), ['pin', 'minus', 'close'])
    const shown = await windowSized(display, 400, 500)

    await uploader.click('.toolbox [data-toolbox="pin"]')
    await waitFor('the window kept above', () => netWmState(display, shown.id).includes('_NET_WM_STATE_ABOVE'))
    await waitFor('the pin lit', () => uploader.$eval('[data-toolbox="pin"]', (b) => b.classList.contains('toolbox__button--on')))

    await uploader.click('.toolbox [data-toolbox="minus"]')
    await waitFor('the window minimised', () => netWmState(display, shown.id).includes('_NET_WM_STATE_HIDDEN'))

    // A minimised window takes no pointer input; its close button is pressed through the page.
    // The page may go before the call returns.
    await uploader.$eval('.toolbox [data-toolbox="close"]', (button) => button.click()).catch(() => null)
    await waitFor('the uploader gone', async () => !(await host.browser.pages()).includes(uploader))
    assert.deepEqual(await invoke(main, 'get_current_window_name'), { ok: 'main' })
    assert.ok(await windowSized(display, 980, 700), 'the games window stays')
  })
})

describe('the language', () => {
  // How the application ends after the switch: through its window, or from outside as a desktop log-out
  // (SIGTERM), a terminal's Ctrl-C (SIGINT) or a closed terminal (SIGHUP) ends it, right after the switch.
  const quits = [
    { how: 'through the window', quit: (host, main) => invoke(main, 'close_window', { name: 'main' }).catch(() => null) },
    { how: 'by SIGTERM', signal: 'SIGTERM' },
    { how: 'by SIGINT', signal: 'SIGINT' },
    { how: 'by SIGHUP', signal: 'SIGHUP' },
  ]
  for (const { how, quit, signal } of quits) {
    test(`the settings menu switches the texts, and the choice survives a restart after an end ${how}`, async () => {
      const display = await startDisplay()
      const home = require('node:fs').mkdtempSync(require('node:path').join(require('node:os').tmpdir(), 'velko-e2e-'))
      let host
      try {
        host = await startHost(display, { home })
        let main = await pageFor(host, 'main', 90000)
        assert.deepEqual(await invoke(main, 'set_account_info', { info: signedInAccount() }), { ok: null })
        // A reloaded page takes the account from the host; the hall route then passes the guard.
        await main.reload()
        main = await pageFor(host, 'main', 90000)
        await main.evaluate(() => (location.hash = '#/'))
        await waitFor('the main hall route', async () => (await hashOf(main)) === '#/', 60000)
        const menuText = async () => {
          await main.waitForSelector('.toolbox [data-toolbox="setting"]', { timeout: 60000 })
          await main.click('.toolbox [data-toolbox="setting"]')
          // The menu's texts once it is laid out, not merely in the tree.
          return waitFor('the settings menu', () => main.$eval('.toolbox-menu', (menu) => menu.innerText).catch(() => ''))
        }
        const before = await menuText()
        assert.match(before, /检查更新/)
        assert.match(before, /切换语言：简体中文/)
        assert.match(before, /版本号\(v3\.2\.2\)/)
        await main.click('[data-toolbox-menu="language"]')
        await waitFor('English texts', async () => (await main.$eval('.toolbox-menu', (m) => m.innerText)).includes('Check for updates'))
        assert.match(await main.$eval('.toolbox-menu', (m) => m.innerText), /Language: English/)

        // Page storage is written before the process ends, however the end was asked for.
        if (signal) host.child.kill(signal)
        else quit(host, main)
        assert.deepEqual(await host.exited, { code: 0, signal: null })
        if (signal) assert.equal(host.linesMatching(`[系统] 收到 ${signal}，退出应用`).length, 1)
        await host.stop()

        host = await startHost(display, { home })
        main = await pageFor(host, 'main', 90000)
        await waitFor('the main hall route', async () => (await hashOf(main)) === '#/', 60000)
        const after = await menuText()
        assert.match(after, /Check for updates/)
        assert.match(after, /Language: English/)
      } finally {
        await host?.stop()
        await display.stop()
        require('node:fs').rmSync(home, { recursive: true, force: true })
      }
    })
  }
})
