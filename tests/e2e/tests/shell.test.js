// The page shell in the real host: the sign-in guard, the start reports of each window, tool windows
// opened by hub clients, the title bar's buttons on their own window, and the language switch.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const WebSocket = require('ws')
const { waitFor, startDisplay, startHost, pageFor, xWindows } = require('../support/host')
const { invoke, record, awaitRecorded, netWmState, mapState, windowsTitled } = require('../support/pages')
const { startCloud } = require('../support/cloud')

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

// The X window titled title, with its inner size.
const windowTitled = (display, title) =>
  waitFor(`the window "${title}"`, () => {
    const [id] = windowsTitled(display, title)
    if (!id) return null
    const info = display.run('xwininfo', ['-id', id])
    const number = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1])
    return { id, width: number('Width'), height: number('Height') }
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

  test('the help button opens the help window, shown once its page reports ready', async () => {
    await record(main, 'window-ready')
    await main.click('.toolbox [data-toolbox="help"]')
    await awaitRecorded(main, 'window-ready', (payload) => payload && payload.name === 'help')
    const help = await pageFor(host, 'help')
    await waitForText(help, '客户服务与帮助中心')
    assert.ok((await textOf(help)).includes('点击右上角联系客服，立即获取帮助'))
    const shown = await waitFor('the help window', () => xWindows(display).find((w) => w.width === 800 && w.height === 500))
    assert.equal(mapState(display, shown.id), 'IsViewable')
    assert.deepEqual(await toolboxButtons(help), ['close'])
  })
})
