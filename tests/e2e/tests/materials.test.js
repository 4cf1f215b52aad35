// The material market, the cashier and the material manager in the real host, with the stand-in cloud and
// the director console stand-in (started through the main page's bridge and connected throughout): buying
// from the hall's balance, applying to the scene from the manager (and its failure when the console stays
// silent), paying a QR order whose code decodes to the cloud's, and publishing a material until its review.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { execFileSync } = require('node:child_process')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const jsQR = require('jsqr')
const { repo, waitFor, startDisplay, startHost, pageFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { invoke } = require('../support/pages')
const { signInThroughHost, waitForRoute } = require('../support/session')
const { connectConsole } = require('../../standins/console-control')

const textOf = (page) => page.evaluate(() => document.body.innerText)
const waitForText = (page, text, timeoutMs = 30000) =>
  waitFor(`"${text}" on screen`, async () => (await textOf(page)).includes(text), timeoutMs)

// Clicks the first element matching selector whose own text is exactly text.
async function clickText(page, selector, text) {
  await waitFor(`${selector} "${text}"`, () =>
    page.evaluate(
      (s, t) => {
        const found = [...document.querySelectorAll(s)].find((e) => e.textContent.trim() === t && e.offsetParent !== null)
        if (!found) return false
        found.click()
        return true
      },
      selector,
      text,
    ),
  )
}

// A DOM click on the element itself: a dialog still scaling in would send a click at its coordinates to
// the mask, which closes it.
async function click(page, selector) {
  await page.waitForSelector(selector, { visible: true, timeout: 30000 })
  await page.$eval(selector, (element) => element.click())
}

const PNG_1x1 =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='

describe('materials, market and cashier', () => {
  let display
  let cloud
  let host
  let main
  let manager
  let control
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-materials-'))
  const controlPath = path.join(home, 'console.sock')

  const consoleState = async () => (await control.request({ op: 'state' })).state
  const libraryAdds = async () => (await consoleState()).library_materials

  before(async () => {
    cloud = await startCloud()
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    await waitForText(main, '测试主播', 60000)
    assert.deepEqual(await invoke(main, 'director_start', {}), { ok: null })
    control = await connectConsole(controlPath)
    await waitFor('the console connected', async () => (await control.request({ op: 'state' })).hello, 60000)
  })

  after(async () => {
    control?.close()
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  test('the hall buys a paid material from the balance and lists it as purchased', async () => {
    await click(main, '[data-test="menu-material"]')
    await waitForText(main, '素材市场')
    const firstTab = await main.evaluate(() => document.querySelector('[data-test="material-tab"] .t-tabs__nav-item')?.textContent.trim())
    assert.equal(firstTab, '素材市场')
    await click(main, '[data-test="market-card"][data-id="502"]')
    await waitForText(main, '素材详情')
    await click(main, '[data-test="detail-buy"]')
    await waitForText(main, '收银台')
    await waitForText(main, '可用余额')
    await click(main, '[data-test="balance-pay"] [data-way="balance"]')
    await waitForText(main, '支付成功')
    await waitForText(main, '素材已保存到本地素材库')
    assert.equal(cloud.state.cashier.balances['1001'], 40.1)
    await clickText(main, '[data-test="material-tab"] .t-tabs__nav-item', '本地素材')
    await waitFor('the bought copy with its badge', () =>
      main.evaluate(() =>
        [...document.querySelectorAll('[data-test="local-card"]')].some(
          (card) => card.innerText.includes('金色冠军比分条') && card.querySelector('[data-test="purchased-badge"]'),
        ),
      ),
    )
  })

  // A purchased set the cloud fails to give is not "bought nothing": the badges known before stay, the tab
  // says the set could not be read, and 重试 reads it again.
  test('a purchased set the cloud fails keeps the badge shown and says so; 重试 reads it again', async () => {
    const failing = { method: 'GET', path: '/user/material-market/purchased/list', status: 502, body: 'Bad Gateway', times: 100 }
    const recover = () => (cloud.forced = cloud.forced.filter((forced) => forced.path !== failing.path))
    const badged = () =>
      main.evaluate(() =>
        [...document.querySelectorAll('[data-test="local-card"]')].some(
          (card) => card.innerText.includes('金色冠军比分条') && card.querySelector('[data-test="purchased-badge"]'),
        ),
      )
    assert.equal(await badged(), true)
    try {
      await cloud.control('force', failing)
      // Coming back to the main window reads the set again.
      await main.evaluate(() => window.__velko.emit('main-window-focus', null))
      await waitForText(main, '已购买标记未能读取')
      assert.equal(await badged(), true)
      if (process.env.VELKO_E2E_SHOTS) await main.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, 'hall-purchased-not-read-zh-cn.png') })
    } finally {
      recover()
    }
    await click(main, '[data-test="purchased-retry"]')
    await waitFor('the set read again', async () => !(await main.$('[data-test="purchased-failed"]')), 30000)
    assert.equal(await badged(), true)
  })

  test('the manager applies a local material to the scene, and reports a silent console', async () => {
    const [, port] = (await host.waitForLine(/服务器已启动，端口: (\d+)/, 30000)).line.match(/端口: (\d+)/)
    execFileSync('node', [path.join(repo, 'tools/open-plugin.js'), 'material-manager', '--port', port])
    manager = await pageFor(host, 'material-manager', 60000)
    await waitFor('the local card', () => manager.$('[data-test="local-card"] [data-test="apply"]'), 30000)
    await click(manager, '[data-test="local-card"] [data-test="apply"]')
    await waitForText(manager, '「金色冠军比分条」已添加到场景')
    const [added] = await libraryAdds()
    assert.match(added.id, /^mm[0-9a-z]+$/)
    // The first group sits at the document's position, so the console gets the material at 0, 0.
    assert.deepEqual([added.name, added.x, added.y], ['金色冠军比分条', 0, 0])

    await control.request({ op: 'policy', cmd: 'material_add_from_lib', silent: true })
    await click(manager, '[data-test="local-card"] [data-test="apply"]')
    await waitForText(manager, '应用到场景失败：请确认导播台已启动', 30000)
    await control.request({ op: 'policy', cmd: 'material_add_from_lib', ok: true })
  })

  // A free market item pressed twice is obtained once: the second press applies the local copy.
  test('a free market item applied twice is applied from its one local copy', async () => {
    const name = '蓝色经典比分条'
    await clickText(manager, '.t-tabs__nav-item', '素材市场')
    for (let press = 0; press < 2; press++) {
      const adds = (await libraryAdds()).length
      const button = '[data-test="market-card"][data-id="501"] [data-test="market-apply"]'
      // A press while the last apply still runs is ignored: its button shows the loading state until then.
      await waitFor('the apply button ready', () => manager.$eval(button, (el) => !el.classList.contains('t-is-loading')).catch(() => false), 30000)
      await click(manager, button)
      await waitFor(`apply ${press + 1} in the scene`, async () => (await libraryAdds()).length > adds, 30000)
    }
    const added = (await libraryAdds()).slice(-2)
    assert.deepEqual(added.map((a) => a.name), [name, name])
    assert.equal(added[0].id, added[1].id)
    await clickText(manager, '.t-tabs__nav-item', '本地素材')
    const cards = () => manager.$$eval('[data-test="local-card"]', (all, want) => all.filter((card) => card.innerText.includes(want)).length, name)
    await waitFor('the local copy listed', async () => (await cards()) > 0, 30000)
    assert.equal(await cards(), 1)
  })

  // A filter whose page the cloud fails to give is not "no matching materials": the cards shown stay,
  // told as not read, and 重试 reads the filter's page again.
  test('a market filter the cloud fails to answer keeps what was listed, says so in both languages, and 重试 reads it', async () => {
    const shots = process.env.VELKO_E2E_SHOTS
    const failing = { method: 'GET', path: '/user/material-market/list', status: 502, body: 'Bad Gateway', times: 100 }
    const recover = () => (cloud.forced = cloud.forced.filter((forced) => forced.path !== failing.path))
    const marketTab = async () => {
      const tabs = await waitFor('the tabs', async () => ((await manager.$$('.t-tabs__nav-item')).length >= 2 ? manager.$$('.t-tabs__nav-item') : null), 30000)
      await tabs[1].click()
    }
    await marketTab()
    await waitFor('the free card', () => manager.$('[data-test="market-card"][data-id="501"]'), 30000)
    await cloud.control('force', failing)
    await clickText(manager, '.t-radio-button', '付费')
    await waitForText(manager, '素材市场未能读取')
    assert.ok(!(await textOf(manager)).includes('暂无匹配素材'))
    assert.ok(await manager.$('[data-test="market-card"][data-id="501"]'), 'the cards shown stay beside the notice')
    if (shots) await manager.screenshot({ path: path.join(shots, 'market-not-read-zh-cn.png') })
    recover()
    await click(manager, '[data-test="market-retry"]')
    await waitFor('the paid page', async () => (await manager.$('[data-test="market-card"][data-id="503"]')) && !(await manager.$('[data-test="market-card"][data-id="501"]')), 30000)
    assert.equal(await manager.$('[data-test="market-failed"]'), null)
    try {
      await cloud.control('force', failing)
      await manager.evaluate(() => localStorage.setItem('app-locale', 'en'))
      await manager.reload()
      await marketTab()
      await waitForText(manager, 'The market could not be read')
      assert.ok(!(await textOf(manager)).includes('No matching materials'))
      if (shots) await manager.screenshot({ path: path.join(shots, 'market-not-read-en.png') })
    } finally {
      recover()
      await manager.evaluate(() => localStorage.removeItem('app-locale'))
    }
    // The tests after this one work in the market tab with every price shown.
    await manager.reload()
    await marketTab()
    await waitFor('the market cards', () => manager.$('[data-test="market-card"][data-id="503"]'), 30000)
  })

  test('a paid market item is paid by QR code through the cashier and then applied', async () => {
    await clickText(manager, '.t-tabs__nav-item', '素材市场')
    await click(manager, '[data-test="market-card"][data-id="503"] [data-test="market-apply"]')
    await click(manager, '[data-test="detail-apply"]')
    await waitFor('the QR code drawn', () => manager.$('[data-test="cashier-qr"] canvas'), 30000)
    const order = await waitFor('the order', () => Object.values(cloud.state.cashier.orders).find((o) => o.title.includes('豪华赛事片头')))
    const decoded = await waitFor('a readable QR code', async () => {
      const image = await manager.evaluate(() => {
        const canvas = document.querySelector('[data-test="cashier-qr"] canvas')
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height)
        return { width: data.width, height: data.height, pixels: Array.from(data.data) }
      })
      const code = jsQR(Uint8ClampedArray.from(image.pixels), image.width, image.height)
      return code && code.data
    })
    assert.equal(decoded, order.qrCode)
    await cloud.control('cashier-paid', { orderNo: order.orderNo })
    await waitForText(manager, '支付成功', 30000)
    await waitFor('the cashier closed', async () => !(await manager.$('[data-test="cashier-qr"] canvas')), 30000)
    await waitFor('the bought material applied', async () => (await libraryAdds()).some((a) => a.name === '豪华赛事片头'), 30000)
  })

  test('against a slow cloud, no way can be chosen while the QR request is out, and its paid answer applies the item', async () => {
    // Bought again: the earlier purchase is forgotten by the cloud.
    cloud.state.market.purchases['1001'] = cloud.state.market.purchases['1001'].filter((id) => id !== 503)
    const orders = Object.keys(cloud.state.cashier.orders).length
    const adds = (await libraryAdds()).length
    await cloud.control('delay', { method: 'POST', path: '/user/pay/cashier/pay', ms: 5000 })
    try {
      await manager.reload()
      await clickText(manager, '.t-tabs__nav-item', '素材市场')
      await click(manager, '[data-test="market-card"][data-id="503"] [data-test="market-apply"]')
      await click(manager, '[data-test="detail-apply"]')
      const order = await waitFor('the new order', () => Object.values(cloud.state.cashier.orders)[orders])
      await waitFor('the QR request out', () => cloud.requests.some((r) => r.path === '/user/pay/cashier/pay' && r.body.orderNo === order.orderNo))
      await click(manager, '[data-test="cashier"] [data-way="balance"]')
      const selected = await manager.$eval('[data-test="cashier"] .cashier__way--on', (row) => row.dataset.way)
      assert.equal(selected, 'alipay')
      // The phone pays while the cloud still holds the QR request, which then answers "paid".
      await cloud.control('cashier-paid', { orderNo: order.orderNo })
      await waitForText(manager, '支付成功', 30000)
      await waitFor('the bought material applied', async () => (await libraryAdds()).length > adds, 30000)
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/pay/cashier/pay', ms: 0 })
    }
  })

  test('an own material is published, waits for review and shows its rejection', async () => {
    const saved = await invoke(main, 'save_material', {
      id: 'own-score-bar',
      name: '我的比分条',
      mtrType: 'score_bar',
      doc: { name: '我的比分条', mtrType: 'score_bar', x: 10, y: 10, width: 300, height: 60, elements: [], animationClips: [], groups: [] },
      thumbnail: PNG_1x1,
    })
    assert.ok(saved.ok !== undefined, JSON.stringify(saved))
    // Leaving the tab and coming back mounts it afresh with the store's list.
    await click(main, '[data-test="menu-home"]')
    await click(main, '[data-test="menu-material"]')
    await clickText(main, '[data-test="material-tab"] .t-tabs__nav-item', '本地素材')
    await click(main, '[data-test="local-card"][data-id="own-score-bar"] [data-test="publish"]')
    await waitForText(main, '发布素材到市场')
    await click(main, '[data-test="publish-form"] .t-select .t-input')
    await clickText(main, '.t-select-option', '比分条')
    await clickText(main, '.t-dialog__footer button', '提交审核')
    await waitForText(main, '已提交审核，请等待管理员审核')
    const publication = cloud.state.market.items.find((i) => i.name === '我的比分条')
    assert.ok(publication.thumbnail.startsWith('/uploads/'), publication.thumbnail)
    await clickText(main, '[data-test="material-tab"] .t-tabs__nav-item', '我的发布')
    await waitFor('the pending publication', () =>
      main.evaluate((id) => document.querySelector(`[data-test="my-card"][data-id="${id}"]`)?.innerText.includes('待审核'), publication.id),
    )
    await cloud.control('market-publication-status', { id: publication.id, status: 2, reason: '画面不清晰' })
    await click(main, '[data-test="menu-home"]')
    await click(main, '[data-test="menu-material"]')
    await clickText(main, '[data-test="material-tab"] .t-tabs__nav-item', '我的发布')
    await waitForText(main, '已驳回')
    await waitForText(main, '驳回原因：画面不清晰')
  })

  test('against a slow cloud, a publish cancelled while out busies only its own form: the next material is sent at once', async () => {
    for (const [id, name] of [['own-a', '甲的比分条'], ['own-b', '乙的比分条']]) {
      const doc = { name, mtrType: 'score_bar', x: 10, y: 10, width: 300, height: 60, elements: [], animationClips: [], groups: [] }
      assert.ok((await invoke(main, 'save_material', { id, name, mtrType: 'score_bar', doc, thumbnail: PNG_1x1 })).ok !== undefined)
    }
    const published = (name) => cloud.requests.some((r) => r.method === 'POST' && r.path === '/user/material-market/publish' && r.body.name === name)
    const confirmSpins = () =>
      main.evaluate(() => {
        const form = [...document.querySelectorAll('[data-test="publish-form"]')].find((el) => el.offsetParent !== null)
        return form.closest('.t-dialog').querySelector('.t-dialog__confirm').classList.contains('t-is-loading')
      })
    await click(main, '[data-test="menu-home"]')
    await click(main, '[data-test="menu-material"]')
    await clickText(main, '[data-test="material-tab"] .t-tabs__nav-item', '本地素材')
    await cloud.control('delay', { method: 'POST', path: '/user/upload', ms: 7000 })
    try {
      const uploads = () => cloud.requests.filter((r) => r.method === 'POST' && r.path === '/user/upload').length
      const uploadsBefore = uploads()
      await click(main, '[data-test="local-card"][data-id="own-a"] [data-test="publish"]')
      await waitForText(main, '发布素材到市场')
      await click(main, '[data-test="publish-form"] .t-select .t-input')
      await clickText(main, '.t-select-option', '比分条')
      await clickText(main, '.t-dialog__footer button', '提交审核')
      await waitFor('the first thumbnail upload out', () => uploads() === uploadsBefore + 1)
      await clickText(main, '.t-dialog__footer button', '取消')

      await click(main, '[data-test="local-card"][data-id="own-b"] [data-test="publish"]')
      await waitFor('the form for 乙', () =>
        main.evaluate(() => [...document.querySelectorAll('[data-test="publish-name"] input')].some((i) => i.offsetParent !== null && i.value === '乙的比分条')),
      )
      assert.equal(await confirmSpins(), false, "乙's form is not busy with 甲's submit")
      await click(main, '[data-test="publish-form"] .t-select .t-input')
      await clickText(main, '.t-select-option', '比分条')
      await clickText(main, '.t-dialog__footer button', '提交审核')
      await waitFor('乙 published', () => published('乙的比分条'), 30000)
      await waitFor('甲 published too', () => published('甲的比分条'), 30000)
      await waitFor("乙's form closed by its own answer", () =>
        main.evaluate(() => [...document.querySelectorAll('[data-test="publish-form"]')].every((el) => el.offsetParent === null)),
      )
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/upload', ms: 0 })
    }
  })

  test('against a slow cloud, a balance payment closed before its answer still delivers the item', async () => {
    cloud.state.market.purchases['1001'] = cloud.state.market.purchases['1001'].filter((id) => id !== 502)
    cloud.state.cashier.balances['1001'] = 100
    const copies = async () => (await invoke(main, 'list_materials', {})).ok.filter((e) => e.name === '金色冠军比分条').length
    const before = await copies()
    await cloud.control('delay', { method: 'POST', path: '/user/pay/cashier/pay', ms: 5000 })
    try {
      await click(main, '[data-test="menu-home"]')
      await click(main, '[data-test="menu-material"]')
      await click(main, '[data-test="market-card"][data-id="502"]')
      await click(main, '[data-test="detail-buy"]')
      await waitForText(main, '可用余额')
      await click(main, '[data-test="balance-pay"] [data-way="balance"]')
      await waitFor('the payment out', () => cloud.requests.some((r) => r.path === '/user/pay/cashier/pay' && r.body.channel === 'balance' && r.body.orderNo))
      await main.evaluate(() => {
        const dialog = document.querySelector('[data-test="balance-pay"]').closest('.t-dialog')
        dialog.querySelector('.t-dialog__close').click()
      })
      await waitFor('the payment dialog closed', () =>
        main.evaluate(() => {
          const body = document.querySelector('[data-test="balance-pay"]')
          return !body || body.offsetParent === null
        }),
      )
      assert.equal(cloud.state.cashier.balances['1001'], 100, 'closed before the cloud charged the balance')
      await waitForText(main, '支付成功', 30000)
      await waitForText(main, '素材已保存到本地素材库', 30000)
      await waitFor('one more local copy', async () => (await copies()) === before + 1, 30000)
      assert.equal(cloud.state.cashier.balances['1001'], 90.1)
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/pay/cashier/pay', ms: 0 })
    }
  })

  // Opens the hall's payment for a market item from a freshly mounted market tab; the dialog shows the balance.
  async function openHallPayment(itemId, balanceText) {
    await click(main, '[data-test="menu-home"]')
    await click(main, '[data-test="menu-material"]')
    await click(main, `[data-test="market-card"][data-id="${itemId}"]`)
    await click(main, '[data-test="detail-buy"]')
    await waitFor(`the payment dialog showing ${balanceText}`, () =>
      main.evaluate((want) => document.querySelector('[data-test="pay-balance"]')?.innerText.includes(want), balanceText),
    30000)
  }

  const closeHallPayment = () =>
    main.evaluate(() => document.querySelector('[data-test="balance-pay"]')?.closest('.t-dialog')?.querySelector('.t-dialog__close')?.click())

  const payRequests = (orderNo) => cloud.requests.filter((r) => r.path === '/user/pay/cashier/pay' && r.body && r.body.orderNo === orderNo)

  test('a balance payment whose reply times out while the cloud takes the money tells "支付成功" without a second press', async () => {
    cloud.state.market.purchases['1001'] = cloud.state.market.purchases['1001'].filter((id) => id !== 503)
    cloud.state.cashier.balances['1001'] = 200
    await waitFor('the earlier toasts gone', () => main.evaluate(() => !document.querySelector('.t-message')), 30000)
    const orders = Object.keys(cloud.state.cashier.orders).length
    await openHallPayment(503, '¥200')
    const order = await waitFor('the order', () => Object.values(cloud.state.cashier.orders)[orders])
    // The cloud takes the money at once; its reply comes after the client has given up on it.
    await cloud.control('hold', { method: 'POST', path: '/user/pay/cashier/pay', ms: 25000 })
    await click(main, '[data-test="balance-pay"] [data-way="balance"]')
    await waitFor('the payment taken', () => cloud.state.cashier.balances['1001'] === 112, 30000)
    await waitForText(main, '支付成功', 40000)
    await waitForText(main, '素材已保存到本地素材库', 30000)
    assert.equal(payRequests(order.orderNo).length, 1, 'paid with one press')
    assert.ok(cloud.requests.some((r) => r.path === '/user/pay/cashier/status' && r.body.orderNo === order.orderNo), 'the order state was asked for')
    // The next payment shows the balance the cloud now holds.
    cloud.state.market.purchases['1001'] = cloud.state.market.purchases['1001'].filter((id) => id !== 502)
    await openHallPayment(502, '¥112')
    await closeHallPayment()
  })

  test('a 502 on a balance payment is told in the user\'s words and the balance shown is read again', async () => {
    cloud.state.market.purchases['1001'] = cloud.state.market.purchases['1001'].filter((id) => id !== 503)
    cloud.state.cashier.balances['1001'] = 200
    await waitFor('the earlier toasts gone', () => main.evaluate(() => !document.querySelector('.t-message')), 30000)
    await openHallPayment(503, '¥200')
    await cloud.control('force', { method: 'POST', path: '/user/pay/cashier/pay', status: 502, body: '<html>502 Bad Gateway</html>' })
    cloud.state.cashier.balances['1001'] = 150 // spent elsewhere while the dialog was open
    await click(main, '[data-test="balance-pay"] [data-way="balance"]')
    await waitForText(main, '余额支付未完成', 30000)
    await waitFor('the balance read again', () =>
      main.evaluate(() => document.querySelector('[data-test="pay-balance"]')?.innerText.includes('¥150')),
    30000)
    const shown = await main.evaluate(() =>
      [...document.querySelectorAll('.t-message, [data-test="balance-pay"]')].map((e) => e.innerText).join(' | '),
    )
    assert.ok(!/HTTP|502|Bad Gateway/.test(shown), shown)
    assert.equal(cloud.state.cashier.balances['1001'], 150)
    await closeHallPayment()
  })

  // A user who moves to the tab strip while a toast shows clicks the tab, not the toast: the kit pauses a
  // hovered toast, so a toast over the strip would stay there and take every click on it.
  test('a success toast leaves the tab strip uncovered and a click on a tab beneath it reaches the tab', async () => {
    await waitFor('the earlier toasts gone', () => main.evaluate(() => !document.querySelector('.t-message')), 30000)
    await click(main, '[data-test="menu-home"]')
    await click(main, '[data-test="menu-material"]')
    await click(main, '[data-test="market-card"][data-id="501"]')
    await click(main, '[data-test="detail-use"]')
    await waitFor('the detail closed', () =>
      main.evaluate(() => ![...document.querySelectorAll('.t-dialog__ctx')].some((d) => getComputedStyle(d).display !== 'none')),
    )
    const seen = await waitFor('the success toast and the tab under it', () =>
      main.evaluate(() => {
        const toast = [...document.querySelectorAll('.t-message')].find((m) => m.innerText.includes('素材已保存到本地素材库'))
        if (!toast) return null
        const box = (r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom, x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 })
        const shown = box(toast.getBoundingClientRect())
        const strip = box(document.querySelector('[data-test="material-tab"] .t-tabs__nav').getBoundingClientRect())
        // The inactive tab nearest the toast's middle, along the strip.
        const tabs = [...document.querySelectorAll('[data-test="material-tab"] .t-tabs__nav-item:not(.t-is-active)')]
          .map((tab) => ({ text: tab.textContent.trim(), ...box(tab.getBoundingClientRect()) }))
          .sort((a, b) => Math.abs(a.x - shown.x) - Math.abs(b.x - shown.x))
        const beneath = document.elementFromPoint(shown.x, shown.y)
        return { shown, strip, tab: tabs[0], takesPointer: Boolean(beneath?.closest('.t-message')) }
      }),
    )
    if (process.env.VELKO_E2E_SHOTS) await main.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, 'hall-material-toast.png') })
    const { shown, strip, tab } = seen
    assert.ok(tab.left < shown.right && shown.left < tab.right, `the tab ${JSON.stringify(tab)} lies under the toast ${JSON.stringify(shown)}`)
    await main.mouse.move(tab.x, tab.y)
    await main.mouse.click(tab.x, tab.y)
    await waitFor(`the tab "${tab.text}" chosen`, () =>
      main.evaluate(
        (text) => document.querySelector('[data-test="material-tab"] .t-tabs__nav-item.t-is-active')?.textContent.trim() === text,
        tab.text,
      ),
    )
    assert.ok(shown.top >= strip.bottom || shown.bottom <= strip.top, `the toast ${JSON.stringify(shown)} is off the strip ${JSON.stringify(strip)}`)
    assert.equal(seen.takesPointer, false, 'a click where the toast shows reaches the page beneath')
  })
  // A detail the cloud does not give stays open and says so, in the user's language, and 重试 reads it;
  // closing at once would leave the user with a card that opens nothing and no word why.
  test('a market detail the cloud fails stays open told as not read in both languages, and 重试 shows it; the purchased line in English', async () => {
    const failing = { method: 'GET', path: '/user/material-market/detail/501', status: 502, body: 'Bad Gateway', times: 100 }
    const recover = () => (cloud.forced = cloud.forced.filter((forced) => forced.path !== failing.path))
    const shots = process.env.VELKO_E2E_SHOTS
    try {
      for (const [locale, text] of [['zh-cn', '素材详情未能读取'], ['en', 'The material could not be read']]) {
        if (locale === 'en') {
          await main.evaluate(() => localStorage.setItem('app-locale', 'en'))
          await main.reload()
          await waitForRoute(main, '/', 60000)
        }
        await waitFor('the earlier toasts gone', () => main.evaluate(() => !document.querySelector('.t-message')), 30000)
        await click(main, '[data-test="menu-home"]')
        await click(main, '[data-test="menu-material"]')
        await cloud.control('force', failing)
        try {
          await click(main, '[data-test="market-card"][data-id="501"]')
          await waitForText(main, text)
          if (shots) await main.screenshot({ path: path.join(shots, `market-detail-not-read-${locale}.png`) })
        } finally {
          recover()
        }
        await click(main, '[data-test="detail-retry"]')
        await waitFor('the item shown', async () => (await main.$eval('[data-test="detail-name"]', (el) => el.textContent.trim()).catch(() => '')) === '蓝色经典比分条', 30000)
        await main.evaluate(() => document.querySelector('[data-test="market-detail-dialog"]').closest('.t-dialog').querySelector('.t-dialog__close').click())
        await waitFor('the detail closed', () =>
          main.evaluate(() => ![...document.querySelectorAll('.t-dialog__ctx')].some((d) => getComputedStyle(d).display !== 'none')),
        )
      }
      // The purchased set's line in English, beside the bought copy (told in Chinese by the test above).
      const purchased = { method: 'GET', path: '/user/material-market/purchased/list', status: 502, body: 'Bad Gateway', times: 100 }
      await clickText(main, '[data-test="material-tab"] .t-tabs__nav-item', 'Local')
      await waitFor('the local cards', () => main.$('[data-test="local-card"]'), 30000)
      await cloud.control('force', purchased)
      try {
        await main.evaluate(() => window.__velko.emit('main-window-focus', null))
        await waitForText(main, 'Which materials you bought could not be read')
        if (shots) await main.screenshot({ path: path.join(shots, 'hall-purchased-not-read-en.png') })
      } finally {
        cloud.forced = cloud.forced.filter((forced) => forced.path !== purchased.path)
      }
    } finally {
      await main.evaluate(() => localStorage.removeItem('app-locale'))
    }
  })
})
