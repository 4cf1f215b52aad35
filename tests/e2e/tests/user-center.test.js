// The user centre, the assistants window and the sign-out in the real host with the stand-in cloud: the
// held certification and a traffic package bought through the cashier from the balance; assistants added,
// refused, edited and removed; and a sign-out asked from the user centre while the director console runs,
// which the main window carries out.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { execFileSync } = require('node:child_process')
const fs = require('node:fs')
const net = require('node:net')
const os = require('node:os')
const path = require('node:path')
const { repo, waitFor, startDisplay, startHost, pageFor, xWindows, onScreen } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { invoke } = require('../support/pages')
const { clickStill, clickText } = require('../support/clicks')
const { signInThroughHost, waitForRoute } = require('../support/session')
const { connectConsole } = require('../../standins/console-control')

const textOf = (page) => page.evaluate(() => document.body.innerText)
const waitForText = (page, text, timeoutMs = 30000) =>
  waitFor(`"${text}" on screen`, async () => (await textOf(page)).includes(text), timeoutMs)
const textIn = (page, selector) => page.$eval(selector, (element) => element.innerText.trim())

// Replaces what the input under selector holds by typing, as a user does.
async function typeInto(page, selector, text) {
  const input = await page.waitForSelector(selector, { visible: true, timeout: 30000 })
  await clickStill(page, input, selector)
  await input.evaluate((element) => element.select())
  await page.keyboard.press('Backspace')
  if (text) await page.keyboard.type(text)
}

// Opens an assistant card's menu by hovering over it and picks an entry.
async function pickFromMenu(page, uid, entry) {
  const menu = await page.waitForSelector(`[data-test="assistant-card"][data-uid="${uid}"] [data-test="assistant-menu"]`, { visible: true })
  await menu.hover()
  await clickText(page, '.t-dropdown__item', entry)
}

// Closes the dialog that holds selector with its close icon, as a user does, and waits for it to go.
async function closeDialogOf(page, selector, what) {
  const close = await page.waitForFunction(
    (inner) => document.querySelector(inner)?.closest('.t-dialog')?.querySelector('.t-dialog__close'),
    { timeout: 30000 },
    selector,
  )
  await clickStill(page, close, `the close icon of ${what}`)
  await page.waitForSelector(selector, { hidden: true, timeout: 30000 })
}

describe('user centre, assistants and sign-out', () => {
  let display
  let cloud
  let host
  let main
  let center
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-user-center-'))
  const controlPath = path.join(home, 'console.sock')

  before(async () => {
    cloud = await startCloud()
    // The balance first: the cashier starts a QR payment at once when the first way is Alipay, and locks
    // the ways while it waits for it.
    cloud.state.cashier.ways = [
      { type: 'balance', name: '余额支付' },
      { type: 'alipay', name: '支付宝' },
    ]
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    await waitForText(main, '测试主播', 60000)
  })

  after(async () => {
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  // Signs in again after an earlier test's sign-out and opens the user centre from the hall.
  async function signInWithUserCenter() {
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    await waitForText(main, '测试主播', 60000)
    await clickStill(main, await main.waitForSelector('[data-test="user-card"]', { visible: true }), 'the user card')
    center = await pageFor(host, 'user-center', 60000)
    await waitForText(center, '用户中心')
  }

  // Presses a section's retry until the section shows what probe waits for. A read the window started by
  // itself (its focus on opening) may bring the section back first; then there is nothing left to press.
  async function retryUntil(retrySelector, probe) {
    await waitFor(`${retrySelector} to bring the section back`, async () => {
      if (await probe()) return true
      const retry = await center.$(`${retrySelector}:not(.t-is-loading)`)
      if (retry) await retry.click().catch(() => undefined)
      return false
    }, 30000, 500)
  }

  // Signs in, starts a broadcast from the hall and starts its outputs from the console (`live_platform_start`
  // data), each answered by an RTMP output. Gives the console's control, the requests from here on, the
  // signed-in token and the pushes that were there before (an earlier test's, ended).
  async function broadcastWithOutputs(starts) {
    await signInWithUserCenter()
    const requestsBefore = cloud.requests.length
    const since = () => cloud.requests.slice(requestsBefore)
    const earlierPushes = new Set((cloud.state.cameras.pushes || []).map((p) => p.streamId))
    await clickStill(main, await main.waitForSelector('[data-test="menu-openLive"]', { visible: true }), 'the start button')
    const control = await connectConsole(controlPath, { attempts: 1500 })
    const waitForCount = async (cmd, count) =>
      assert.deepEqual(await control.request({ op: 'wait', cmd, count, timeout_ms: 60000 }), { ok: true, count })
    await waitForCount('set_pro_certified', 1)
    for (const data of starts) await control.request({ op: 'event', event: 'live_platform_start', data })
    await waitForCount('output_add_rtmp', starts.length)
    const signedIn = since().find((r) => r.path === '/user/creator/checkliveauth').headers.authorization
    assert.match(signedIn, /^Bearer .+/)
    return { control, since, signedIn, earlierPushes }
  }

  // " 退出登录 " in the user centre, then "退出" in its question.
  async function signOutFromUserCenter() {
    await clickText(center, '[data-test="uc-logout"]', '退出登录')
    await waitForText(center, '退出登录会先关闭导播台')
    await clickText(center, '.t-dialog__footer button', '退出')
  }

  test('a user centre the cloud fails says which sections could not be read, claims nothing, and reads them on retry', async () => {
    // Every attempt of both reads fails until the failures are taken back (the window's focus on opening
    // reads the summary a second time, and each read is tried three times).
    const failing = ['/user/certification/my', '/user/plaza/traffic/summary']
    const recover = () => (cloud.forced = cloud.forced.filter((forced) => !failing.includes(forced.path)))
    for (const path of failing) await cloud.control('force', { method: 'GET', path, status: 502, body: 'Bad Gateway', times: 100 })
    await clickStill(main, await main.waitForSelector('[data-test="user-card"]', { visible: true }), 'the user card')
    center = await pageFor(host, 'user-center', 60000)
    await waitForText(center, '认证信息未能读取')
    await waitForText(center, '流量信息未能读取')
    await waitForText(center, '推流通道信息未能读取')
    const shown = await textOf(center)
    for (const claim of ['尚未认证', '0MB', '暂无可用流量包', '暂无可用推流通道', '共 0 个']) assert.ok(!shown.includes(claim), `${claim} in ${shown}`)
    recover()
    await retryUntil('[data-test="uc-certs-retry"]', () => center.$('[data-test="uc-cert"] [data-test="cert-chip"]'))
    await retryUntil('[data-test="uc-traffic-retry"]', async () => (await center.$('[data-test="uc-available"]')) && (await textIn(center, '[data-test="uc-available"]')) === '1.99GB')
    assert.equal(await center.$('[data-test="uc-channels-failed"]'), null)
    // A later refresh that fails keeps the figures and says so beside them.
    await cloud.control('force', { method: 'GET', path: '/user/plaza/traffic/summary', status: 502, body: 'Bad Gateway', times: 100 })
    await center.evaluate(() => window.dispatchEvent(new FocusEvent('focus')))
    await waitForText(center, '流量信息未能读取')
    assert.equal(await textIn(center, '[data-test="uc-available"]'), '1.99GB')
    recover()
    await retryUntil('[data-test="uc-traffic-retry"]', async () => !(await center.$('[data-test="uc-traffic-failed"]')))
  })

  test('offers the cloud failed to give are told as not read, in both languages, never as none for sale, and 重试 reads them', async () => {
    const failing = { method: 'GET', path: '/user/plaza/traffic/packages', status: 502, body: 'Bad Gateway', times: 100 }
    await cloud.control('force', failing)
    await clickStill(main, await main.waitForSelector('[data-test="user-card"]', { visible: true }), 'the user card')
    center = await pageFor(host, 'user-center', 60000)
    const shots = process.env.VELKO_E2E_SHOTS
    try {
      for (const [locale, text, none] of [
        ['en', 'The packages on sale could not be read', 'No traffic package for sale'],
        ['zh-cn', '可购买的流量包未能读取', '暂无可购买的流量包'],
      ]) {
        await center.evaluate((l) => localStorage.setItem('app-locale', l), locale)
        await center.reload()
        await clickStill(center, await center.waitForSelector('[data-test="uc-buy-traffic"]', { visible: true, timeout: 60000 }), 'the buy button')
        await waitForText(center, text)
        const panel = await textIn(center, '[data-test="uc-offers"]')
        assert.ok(!panel.includes(none), panel)
        if (shots) await center.screenshot({ path: path.join(shots, `uc-offers-not-read-${locale}.png`) })
      }
    } finally {
      await center.evaluate(() => localStorage.removeItem('app-locale'))
    }
    cloud.forced = cloud.forced.filter((forced) => forced.path !== failing.path)
    await retryUntil('[data-test="uc-offers-retry"]', () => center.$('[data-test="uc-offer"]'))
    assert.equal(await center.$('[data-test="uc-offers-failed"]'), null)
    await closeDialogOf(center, '[data-test="uc-offers"]', 'the purchase panel')
  })

  test('the user centre shows the held certification and buys a traffic package from the balance', async () => {
    await clickStill(main, await main.waitForSelector('[data-test="user-card"]', { visible: true }), 'the user card')
    center = await pageFor(host, 'user-center', 60000)
    await waitForText(center, '用户中心')
    await waitFor('the certifications', () => center.$('[data-test="uc-cert"] [data-test="cert-chip"]'), 30000)
    const certRows = await center.$$eval('[data-test="uc-cert"]', (rows) => rows.map((row) => row.innerText.replace(/\s+/g, ' ').trim()))
    // The seed's held certifications expire a year or two from now: the row shows that future date.
    const proRow = certRows.find((row) => row.startsWith('✓ 专业自媒体认证 有效期至 '))
    assert.ok(proRow, JSON.stringify(certRows))
    assert.ok(proRow.slice(-10) > new Date().toISOString().slice(0, 10), proRow)
    // The seeded expired one is not listed.
    assert.ok(certRows.every((row) => !row.includes('大型机构认证')), JSON.stringify(certRows))
    await waitFor('the traffic figures', async () => (await textIn(center, '[data-test="uc-available"]')) === '1.99GB', 30000)
    const packages = await center.$$eval('[data-test="uc-package"]', (rows) => rows.map((row) => row.innerText.replace(/\s+/g, ' ').trim()))
    assert.deepEqual(packages, ['入门流量包 1.5GB / 10GB 有效期至 2099-12-31', '赠送流量包 500MB / 1GB 长期有效'])
    assert.equal(await textIn(center, '[data-test="uc-channels-free"]'), '剩余可用 1 个')

    await clickText(center, '[data-test="uc-buy-traffic"]', '购买流量包')
    await waitFor('the offers', () => center.$('[data-test="uc-offer"][data-id="11"]'), 30000)
    assert.match(await textIn(center, '[data-test="uc-offer"][data-id="11"]'), /10GB · 0\.99元\/GB · 有效期 30 天\s+¥9\.9/)
    await clickStill(center, await center.$('[data-test="uc-offer"][data-id="11"] [data-test="uc-offer-buy"]'), 'the offer')
    await waitForText(center, '确定购买「10GB 流量包」流量包吗？应付 ¥9.9')
    await clickText(center, '.t-dialog__footer button', '去支付')
    await waitForText(center, '收银台')
    await center.waitForSelector('.cashier__way--on[data-way="balance"]', { visible: true, timeout: 30000 })
    await clickText(center, '[data-test="cashier-pay"]', '余额支付')
    await waitForText(center, '支付成功')
    await center.waitForSelector('[data-test="uc-offers"]', { hidden: true, timeout: 30000 })
    await waitFor('the traffic grown', async () => (await textIn(center, '[data-test="uc-available"]')) === '11.99GB', 30000)
    assert.equal(cloud.state.cashier.balances['1001'], 40.1)
  })

  test('the user centre buys a push channel through the cashier', async () => {
    // Below the traffic packages: scrolled to, as a user does.
    await center.$eval('[data-test="uc-buy-channels"]', (button) => button.scrollIntoView({ block: 'center' }))
    assert.equal(await textIn(center, '[data-test="count-value"]'), '1 个')
    assert.equal(await center.$eval('[data-test="count-minus"]', (button) => button.disabled), true)
    assert.equal(await textIn(center, '[data-test="channel-total"]'), '¥30')
    await clickText(center, '[data-test="uc-buy-channels"]', '购买')
    await waitForText(center, '确定购买 1 个推流通道、1 个月吗？应付 ¥30')
    await clickText(center, '.t-dialog__footer button', '去支付')
    await center.waitForSelector('.cashier__way--on[data-way="balance"]', { visible: true, timeout: 30000 })
    await clickText(center, '[data-test="cashier-pay"]', '余额支付')
    await waitFor('the new channel', async () => (await textIn(center, '[data-test="uc-channels-free"]')) === '剩余可用 2 个', 30000)
    assert.equal(cloud.state.cashier.balances['1001'], 10.1)
  })

  test('a package paid after its cashier was closed shows when the user comes back to the window', async () => {
    await center.$eval('[data-test="uc-buy-traffic"]', (button) => button.scrollIntoView({ block: 'center' }))
    const before = await textIn(center, '[data-test="uc-available"]')
    await clickText(center, '[data-test="uc-buy-traffic"]', '购买流量包')
    await waitFor('the offers', () => center.$('[data-test="uc-offer"][data-id="11"]'), 30000)
    await clickStill(center, await center.$('[data-test="uc-offer"][data-id="11"] [data-test="uc-offer-buy"]'), 'the offer')
    await clickText(center, '.t-dialog__footer button', '去支付')
    await center.waitForSelector('.cashier__way--on[data-way="balance"]', { visible: true, timeout: 30000 })
    // The user closes the cashier unpaid and pays on the phone later.
    await closeDialogOf(center, '[data-test="cashier"]', 'the cashier')
    await closeDialogOf(center, '[data-test="uc-offers"]', 'the purchase panel')
    const { orders } = (await cloud.control('cashier-orders', {})).data
    const open = orders.filter((order) => !order.paid)
    assert.equal(open.length, 1, JSON.stringify(open))
    await cloud.control('cashier-paid', { orderNo: open[0].orderNo })
    // Away to the main window, then back, as a user switches windows.
    const [mainWindow] = xWindows(display).filter((w) => onScreen(w) && w.width === 980)
    // The user centre's own window, 560 x 720, whatever its title.
    const centerLine = display.run('xwininfo', ['-root', '-tree']).split('\n').find((line) => /\("velko-live"[^)]*\)\s+560x720\+/.test(line))
    const centerId = centerLine && centerLine.trim().split(' ')[0]
    assert.ok(mainWindow && centerId, JSON.stringify(xWindows(display)))
    display.run('xdotool', ['windowactivate', '--sync', mainWindow.id])
    display.run('xdotool', ['windowactivate', '--sync', centerId])
    await waitFor('the paid package counted', async () => (await textIn(center, '[data-test="uc-available"]')) !== before, 30000)
    assert.equal(await textIn(center, '[data-test="uc-available"]'), '21.99GB')
  })

  test('an order the cashier cannot read is told in the user\'s words, not the transport\'s', async () => {
    await center.$eval('[data-test="uc-buy-traffic"]', (button) => button.scrollIntoView({ block: 'center' }))
    await waitFor('the earlier toasts gone', () => center.evaluate(() => !document.querySelector('.t-message')), 30000)
    await clickText(center, '[data-test="uc-buy-traffic"]', '购买流量包')
    await waitFor('the offers', () => center.$('[data-test="uc-offer"][data-id="11"]'), 30000)
    // Every try of the read (a GET is tried three times) meets a gateway's failure page.
    await cloud.control('force', { method: 'GET', path: '/user/pay/cashier/', prefix: true, status: 502, body: '<html>502 Bad Gateway</html>', times: 3 })
    await clickStill(center, await center.$('[data-test="uc-offer"][data-id="11"] [data-test="uc-offer-buy"]'), 'the offer')
    await clickText(center, '.t-dialog__footer button', '去支付')
    await waitForText(center, '服务暂时不可用，请稍后重试', 30000)
    const toasts = await center.$$eval('.t-message', (all) => all.map((m) => m.innerText).join(' | '))
    assert.ok(!/HTTP|502|Bad Gateway/.test(toasts), toasts)
    await center.waitForSelector('[data-test="cashier"]', { hidden: true, timeout: 30000 })
    await closeDialogOf(center, '[data-test="uc-offers"]', 'the purchase panel')
  })

  test('each return to the user centre reads the summary once', async () => {
    const reads = () => cloud.requests.filter((r) => r.method === 'GET' && r.path === '/user/plaza/traffic/summary').length
    const [mainWindow] = xWindows(display).filter((w) => onScreen(w) && w.width === 980)
    const centerLine = display.run('xwininfo', ['-root', '-tree']).split('\n').find((line) => /\("velko-live"[^)]*\)\s+560x720\+/.test(line))
    const centerId = centerLine && centerLine.trim().split(' ')[0]
    assert.ok(mainWindow && centerId, JSON.stringify(xWindows(display)))
    const before = reads()
    const returns = 4
    for (let n = 1; n <= returns; n++) {
      display.run('xdotool', ['windowactivate', '--sync', mainWindow.id])
      display.run('xdotool', ['windowactivate', '--sync', centerId])
      await waitFor(`the read of return ${n}`, () => reads() >= before + n, 30000)
    }
    // Every earlier return's reads have landed by now: a second read per return would show here.
    assert.equal(reads() - before, returns)
  })

  test('assistants are refused, added, edited and removed', async () => {
    const [, port] = (await host.waitForLine(/服务器已启动，端口: (\d+)/, 30000)).line.match(/端口: (\d+)/)
    execFileSync('node', [path.join(repo, 'tools/open-plugin.js'), 'assistant', '--port', port])
    const page = await pageFor(host, 'assistant', 60000)
    await waitFor('the seeded assistant', () => page.$('[data-test="assistant-card"][data-uid="880002"]'), 30000)
    assert.equal(await textIn(page, '[data-test="assistant-card"][data-uid="880002"] [data-test="assistant-name"]'), '机位老李「主机位」')

    await clickText(page, '[data-test="assistant-add"]', '添加助理')
    await typeInto(page, '[data-test="assistant-uid"] input', '12345')
    await clickText(page, '[data-test="assistant-confirm"]', '确认')
    await waitForText(page, '维柯号不能少于6个字符')
    await typeInto(page, '[data-test="assistant-uid"] input', '880002')
    await clickText(page, '[data-test="assistant-confirm"]', '确认')
    await waitForText(page, '此用户已添加')
    const before = cloud.requests.filter((r) => r.method === 'POST' && r.path === '/user/assistant').length
    assert.equal(before, 0)
    // Against a slow cloud: the dialog's close icon and Esc do nothing while the add runs, so an add that
    // fails leaves the user's input to correct.
    await cloud.control('delay', { method: 'POST', path: '/user/assistant', ms: 1500 })
    await typeInto(page, '[data-test="assistant-uid"] input', '999999')
    await typeInto(page, '[data-test="assistant-remark"] input', '新来的')
    await clickText(page, '[data-test="assistant-confirm"]', '确认')
    await waitFor('the add under way', () => cloud.requests.some((r) => r.method === 'POST' && r.path === '/user/assistant'), 30000)
    await page.keyboard.press('Escape')
    await clickStill(page, await page.waitForSelector('.assistant-dialog .t-dialog__close', { visible: true }), 'the close icon')
    await waitForText(page, '用户不存在')
    await cloud.control('delay', { method: 'POST', path: '/user/assistant', ms: 0 })
    assert.ok(await page.$('[data-test="assistant-form"]'), 'the dialog stays open')
    assert.equal(await page.$eval('[data-test="assistant-uid"] input', (input) => input.value), '999999')
    assert.equal(await page.$eval('[data-test="assistant-remark"] input', (input) => input.value), '新来的')
    await typeInto(page, '[data-test="assistant-remark"] input', '')
    await typeInto(page, '[data-test="assistant-uid"] input', '880001')
    await clickText(page, '[data-test="assistant-confirm"]', '确认')
    await waitForText(page, '添加助理成功')
    await waitFor('the new card', () => page.$('[data-test="assistant-card"][data-uid="880001"]'), 30000)
    await waitFor('the dialog closed', async () => !(await page.$('[data-test="assistant-form"]')), 30000)

    await pickFromMenu(page, '880001', '编辑')
    await waitForText(page, '编辑助理')
    await typeInto(page, '[data-test="assistant-remark"] input', '备用机位')
    await clickText(page, '[data-test="assistant-confirm"]', '确认')
    await waitForText(page, '编辑助理成功')
    await waitFor('the note shown', async () =>
      (await textIn(page, '[data-test="assistant-card"][data-uid="880001"] [data-test="assistant-name"]')) === '助理小王「备用机位」',
    )
    const puts = cloud.requests.filter((r) => r.method === 'PUT')
    assert.deepEqual(puts.at(-1).body, { remark: '备用机位', remoteCpPermission: 0 })

    await pickFromMenu(page, '880001', '删除')
    await waitForText(page, '确认删除助理「 助理小王 」吗？')
    await clickText(page, '.t-dialog__footer button', '删除')
    await waitForText(page, '删除助理成功')
    await waitFor('the card gone', async () => !(await page.$('[data-test="assistant-card"][data-uid="880001"]')), 30000)
  })

  test('signing out from the user centre stops the console and signs every window out from the main window', async () => {
    assert.deepEqual(await invoke(main, 'director_start', {}), { ok: null })
    const control = await connectConsole(controlPath)
    await waitFor('the console connected', async () => (await control.request({ op: 'state' })).hello, 60000)
    // A plain watcher of the control channel, which ends when the console does.
    const watcher = net.createConnection(controlPath)
    let closed = false
    watcher.once('close', () => (closed = true))
    await new Promise((resolve, reject) => watcher.once('connect', resolve).once('error', reject))

    await signOutFromUserCenter()
    await waitForRoute(main, '/login', 60000)
    await waitFor('the host to drop the token', async () => {
      const held = await invoke(main, 'get_account_info')
      return 'ok' in held && !(held.ok && held.ok.token)
    }, 30000)
    await waitFor('the console closed', () => closed, 30000)
    control.close()
  })

  test('signing out during a broadcast ends its relay, pushes, pull and seat in the cloud while still signed in', async () => {
    await signInWithUserCenter()

    const requestsBefore = cloud.requests.length
    await clickStill(main, await main.waitForSelector('[data-test="menu-openLive"]', { visible: true }), 'the start button')
    const control = await connectConsole(controlPath, { attempts: 1500 })
    const waitForCount = async (cmd, count) =>
      assert.deepEqual(await control.request({ op: 'wait', cmd, count, timeout_ms: 60000 }), { ok: true, count })
    await waitForCount('set_pro_certified', 1)
    // A relay to another host, a plaza push and a plaza camera pulled into the output scene.
    await control.request({
      op: 'event',
      event: 'live_platform_start',
      data: { platform_id: 'host-1', kind: 'remote_host', target_user_id: 4001, push_mode: 'relay', width: 1920, height: 1080, fps: 30 },
    })
    await control.request({ op: 'event', event: 'live_platform_start', data: { platform_id: 'plaza-1', kind: 'plaza', camera_id: 3102 } })
    await waitForCount('output_add_rtmp', 2)
    const content = JSON.stringify({ tag: 'Rect', x: 0, y: 0, width: 640, height: 360, deviceId: 'plaza:3101', plazaId: 31 })
    await cloud.control('live-room-message', {
      type: 'addSceneMtr',
      data: { id: 397, scene_id: 201, name: '广场机位', type: 'diy', content, status: 1, is_lock: 0, z_index: 9 },
    })
    await waitForCount('source_add_relay', 1)
    const seatRequest = cloud.requests.slice(requestsBefore).find((r) => r.path === '/user/creator/checkliveauth')
    const signedIn = seatRequest.headers.authorization
    assert.match(signedIn, /^Bearer .+/)

    // A slow cloud: the first ending call holds the ones after it.
    await cloud.control('delay', { method: 'POST', path: '/user/live/remote/relay/stop', ms: 1500 })
    try {
      await signOutFromUserCenter()
      await waitForRoute(main, '/login', 60000)
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/live/remote/relay/stop', ms: 0 })
    }
    const { remoteRelays, pushes, relays } = cloud.state.cameras
    await waitFor('every ending in the cloud', () =>
      remoteRelays.every((r) => r.stopped) && pushes.every((p) => p.ended) && relays.every((r) => r.ended),
    30000)
    const ending = cloud.requests.slice(requestsBefore).filter((r) => /(relay\/stop|push-end|camera-end|\/end|liverelease)$/.test(r.path))
    for (const pattern of [/relay\/stop$/, /push-end$/, /camera-end$/, /record\/\d+\/end$/, /liverelease$/]) {
      assert.ok(ending.some((r) => pattern.test(r.path)), `no ${pattern} among ${ending.map((r) => r.path).join(', ')}`)
    }
    assert.deepEqual(
      ending.filter((r) => r.headers.authorization !== signedIn).map((r) => r.path),
      [],
      'every ending request carries the signed-in token',
    )
    control.close()
  })

  test('a sign-out with slow endings sends every one at once with the token, shows itself under way and stays quiet', async () => {
    // A relay to another host and two plaza pushes.
    const { control, since, signedIn, earlierPushes } = await broadcastWithOutputs([
      { platform_id: 'host-2', kind: 'remote_host', target_user_id: 4002, push_mode: 'relay' },
      { platform_id: 'plaza-2', kind: 'plaza', camera_id: 3102 },
      { platform_id: 'plaza-3', kind: 'plaza', camera_id: 3103 },
    ])
    const { remoteRelays, pushes } = cloud.state.cameras
    const mine = () => ({
      relays: remoteRelays.filter((r) => r.target === 4002),
      pushes: pushes.filter((p) => !earlierPushes.has(p.streamId)),
    })
    assert.equal(mine().relays.length + mine().pushes.length, 3)

    // Every toast the main window shows from here on.
    await main.evaluate(() => {
      window.__toastsSeen = []
      new MutationObserver(() => {
        for (const element of document.querySelectorAll('.t-message')) {
          const text = element.innerText.trim()
          if (text && !window.__toastsSeen.includes(text)) window.__toastsSeen.push(text)
        }
      }).observe(document.body, { childList: true, subtree: true, characterData: true })
    })
    // A slow cloud: each ending is answered after 6 s, and the seat's release fails.
    const slow = [
      { method: 'POST', path: '/user/live/remote/relay/stop' },
      { method: 'POST', path: '/user/plaza/camera-stream/' },
    ]
    for (const { method, path } of slow) await cloud.control('delay', { method, path, ms: 6000 })
    await cloud.control('force', { method: 'POST', path: '/user/creator/liverelease', status: 502, body: 'bad gateway', times: 1 })
    try {
      await signOutFromUserCenter()
      await main.waitForSelector('[data-test="sign-out-veil"]', { visible: true, timeout: 30000 })
      await waitForRoute(main, '/login', 60000)
      await waitFor('every ending done in the cloud', () => mine().relays.every((r) => r.stopped) && mine().pushes.every((p) => p.ended), 30000)
    } finally {
      for (const { method, path } of slow) await cloud.control('delay', { method, path, ms: 0 })
    }
    assert.equal(await main.$('[data-test="sign-out-veil"]'), null)
    const ending = since().filter((r) => /(relay\/stop|push-end|liverelease)$/.test(r.path))
    assert.equal(ending.length, 4, ending.map((r) => r.path).join(', '))
    assert.deepEqual(ending.filter((r) => r.headers.authorization !== signedIn).map((r) => r.path), [], 'every ending carries the token')
    assert.deepEqual(await main.evaluate(() => window.__toastsSeen), [])
    control.close()
  })

  test('a sign-out while the start waits for a slow live view gives the start up and releases its seat while signed in', async () => {
    await signInWithUserCenter()

    const requestsBefore = cloud.requests.length
    const since = () => cloud.requests.slice(requestsBefore)
    await cloud.control('delay', { method: 'GET', path: '/user/live/init', ms: 9000 })
    try {
      await clickStill(main, await main.waitForSelector('[data-test="menu-openLive"]', { visible: true }), 'the start button')
      await waitFor('the start asking for the live view', () => since().some((r) => r.path === '/user/live/init'), 30000)
      const signedIn = since().find((r) => r.path === '/user/creator/checkliveauth').headers.authorization
      assert.match(signedIn, /^Bearer .+/)

      await signOutFromUserCenter()
      // The seat goes back with the account's token, before the account is cleared and while the live view
      // is still held.
      await waitFor('the seat released', () => since().some((r) => r.path === '/user/creator/liverelease'), 30000)
      assert.deepEqual(
        since().filter((r) => r.path === '/user/creator/liverelease').map((r) => r.headers.authorization),
        [signedIn],
      )
      await waitForRoute(main, '/login', 60000)
      assert.equal(since().filter((r) => r.path === '/user/live/remote/camera/permission').length, 0)
    } finally {
      await cloud.control('delay', { method: 'GET', path: '/user/live/init', ms: 0 })
    }
  })
  // Each way of quitting ends the host; the row starts it again to see what the next start remembers.
  for (const row of [
    // The console leaves at once and shows the main window: its endings are out, their replies and the
    // host forgetting the account are still to come when the user closes the window.
    { way: 'the main window\'s close', consoleLeaves: true },
    // The same close as the window manager makes it (Alt+F4, its close action), not the page's own command:
    // the page doing the sign-out must outlive it.
    { way: 'the window manager\'s close of the main window', consoleLeaves: true, byWindowManager: true },
    // The console takes its time: the endings leave only when the wait for it runs out, after the signal.
    { way: 'SIGTERM', consoleLeaves: false },
  ]) {
    test(`a quit by ${row.way} during a slow sign-out waits for its endings, and the next start is signed out`, async () => {
      const { control, since, signedIn, earlierPushes } = await broadcastWithOutputs([
        { platform_id: 'host-2', kind: 'remote_host', target_user_id: 4002, push_mode: 'relay' },
        { platform_id: 'plaza-2', kind: 'plaza', camera_id: 3102 },
      ])
      if (!row.consoleLeaves) await control.request({ op: 'ignore_quit', value: true })
      control.close()
      const running = () =>
        cloud.state.cameras.remoteRelays.filter((r) => r.target === 4002 && !r.stopped).length +
        cloud.state.cameras.pushes.filter((p) => !earlierPushes.has(p.streamId) && !p.ended).length
      assert.equal(running(), 2)

      // Each ending is answered after 6 s.
      const slow = [
        { method: 'POST', path: '/user/live/remote/relay/stop' },
        { method: 'POST', path: '/user/plaza/camera-stream/' },
        { method: 'POST', path: '/user/creator/liverelease' },
      ]
      for (const { method, path } of slow) await cloud.control('delay', { method, path, ms: 6000 })
      try {
        await signOutFromUserCenter()
        await main.waitForSelector('[data-test="sign-out-veil"]', { visible: true, timeout: 30000 })
        if (row.consoleLeaves) {
          const shown = await waitFor('the main window shown', () => xWindows(display).find((w) => w.width === 980 && onScreen(w)), 30000)
          if (row.byWindowManager) display.run('wmctrl', ['-i', '-c', shown.id])
          else await clickStill(main, await main.waitForSelector('[data-toolbox="close"]', { visible: true }), 'the close button')
        } else {
          host.child.kill('SIGTERM')
        }
        assert.deepEqual(await host.exited, { code: 0, signal: null })
      } finally {
        for (const { method, path } of slow) await cloud.control('delay', { method, path, ms: 0 })
      }
      // Everything the account set going was ended with its token.
      const ending = since().filter((r) => /(relay\/stop|push-end|liverelease)$/.test(r.path))
      assert.equal(ending.length, 3, ending.map((r) => r.path).join(', '))
      assert.deepEqual(ending.filter((r) => r.headers.authorization !== signedIn).map((r) => r.path), [], 'every ending carries the token')
      await waitFor('every ending done in the cloud', () => running() === 0, 30000)
      assert.ok(host.linesMatching(/^\[系统\] 退出前等待页面的收尾工作结束/).length > 0)

      // The account was forgotten on this computer before the host ended.
      host.browser?.disconnect()
      host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai' } })
      main = await pageFor(host, 'main')
      await waitForRoute(main, '/login', 60000)
    })
  }
  test('a main page that goes during a slow sign-out leaves the host to forget the account', async () => {
    const { control } = await broadcastWithOutputs([{ platform_id: 'plaza-4', kind: 'plaza', camera_id: 3102 }])
    control.close()
    const slow = { method: 'POST', path: '/user/creator/liverelease' }
    await cloud.control('delay', { ...slow, ms: 8000 })
    try {
      await signOutFromUserCenter()
      await main.waitForSelector('[data-test="sign-out-veil"]', { visible: true, timeout: 30000 })
      // The page doing the sign-out goes before it said it was done (as a reload or a dead renderer takes it).
      await main.reload()
      await waitForRoute(main, '/login', 60000)
      assert.deepEqual(await invoke(main, 'get_account_info'), { ok: null })
      assert.equal(host.linesMatching(/由主程序清除账号/, host.stderr).length, 1)
    } finally {
      await cloud.control('delay', { ...slow, ms: 0 })
    }
  })
})
