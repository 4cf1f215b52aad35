// The certification centre in the real host against the stand-in cloud: a personal application from the
// hall's badge to a passed review, paid from the balance through the cashier, and the hall's badge after
// the main page reloads.
'use strict'

const { test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { startDisplay, startHost, pageFor, waitFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { signInThroughHost, waitForRoute } = require('../support/session')
const { clickText, clickStill, byText } = require('../support/clicks')

const screenshotPng = path.join(os.tmpdir(), `velko-e2e-cert-shot-${process.pid}.png`)
const onePixelPng = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')

let display
let cloud
let host
let main
let centre

const visibleText = (page) => page.evaluate(() => document.body.innerText)
const waitForText = (page, text, timeoutMs = 20000) =>
  waitFor(`text ${text}`, async () => (await visibleText(page)).includes(text), timeoutMs, 50)
const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((node) => node.textContent.trim()))
const shot = async (page, name) => {
  if (process.env.VELKO_E2E_SHOTS) await page.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, name) })
}

async function click(page, selector) {
  const handle = await waitFor(selector, () => page.$(selector), 20000, 100)
  // The apply view is longer than the window: the user scrolls to what they press.
  await handle.evaluate((el) => el.scrollIntoView({ block: 'center' }))
  await clickStill(page, handle, selector)
}

async function clickTextInView(page, selector, text) {
  const handle = await byText(page, selector, text)
  await handle.evaluate((el) => el.scrollIntoView({ block: 'center' }))
  await clickStill(page, handle, `"${text}"`)
}

async function typeInto(page, selector, text) {
  const input = await waitFor(selector, () => page.$(selector), 20000, 100)
  await input.evaluate((el) => el.scrollIntoView({ block: 'center' }))
  await input.focus()
  await page.keyboard.down('Control')
  await page.keyboard.press('KeyA')
  await page.keyboard.up('Control')
  await page.keyboard.press('Backspace')
  await input.type(text)
}

before(async () => {
  fs.writeFileSync(screenshotPng, onePixelPng)
  cloud = await startCloud()
  // An account that holds nothing and has applied for nothing, with enough balance for the fee.
  cloud.state.certification.held['1001'] = []
  cloud.state.certification.applications['1001'] = []
  cloud.state.cashier.balances['1001'] = 500
  // The cashier starts a QR payment at once when Alipay comes first and locks the choice while it waits;
  // with the balance first the user pays from it.
  cloud.state.cashier.ways = [
    { type: 'balance', name: '余额支付' },
    { type: 'alipay', name: '支付宝' },
  ]
  display = await startDisplay()
  host = await startHost(display, { env: { TZ: 'Asia/Shanghai' } })
  main = await pageFor(host, 'main')
  await waitForRoute(main, '/login')
  await signInThroughHost(main)
  await waitForRoute(main, '/')
})

after(async () => {
  await host?.stop()
  await cloud?.stop()
  await display?.stop()
  fs.rmSync(screenshotPng, { force: true })
})

test('a personal application is filled, paid, passed and then shown in the centre and the hall', async () => {
  await waitFor('the hall offers certification', async () => (await texts(main, '[data-test="cert-area"]'))[0] === '去认证')
  await click(main, '[data-test="cert-area"]')
  centre = await pageFor(host, 'certification-center', 60000)

  // Nothing held and nothing applied for: both method cards.
  await waitFor('the method cards', async () => (await centre.$$('[data-test="cert-method"]')).length === 2)
  await shot(centre, 'cert-list-methods.png')
  await click(centre, '[data-test="cert-method"][data-subject="personal"] [data-test="cert-start"]')

  await waitForText(centre, '认证申请')
  await clickText(centre, '[data-test="apply-product"] .apply__product-name', '自媒体认证')
  await clickText(centre, '[data-test="apply-type"]', '主播')
  await clickText(centre, '[data-test="apply-sport"]', '篮球')

  await clickText(centre, '[data-test="apply-add-account"]', '添加账号')
  await waitForText(centre, '添加自媒体平台账号')
  await waitFor('the preset platform', async () => (await centre.$eval('[data-test="media-form"]', (el) => el.innerText)).includes('抖音') ||
    (await centre.$eval('[data-test="media-form"] .t-select input', (el) => el.value)) === '抖音')
  await typeInto(centre, '[data-test="media-account"] input', 'ceshi_zhubo')
  await typeInto(centre, '[data-test="media-nickname"] input', '测试主播的抖音')
  await typeInto(centre, '[data-test="media-form"] .t-input-number input', '12345')
  const input = await waitFor('the screenshot input', () => centre.$('[data-test="media-form"] [data-test="cert-image-input"]'))
  await input.uploadFile(screenshotPng)
  await waitFor('the uploaded screenshot', () => centre.$('[data-test="media-form"] [data-test="cert-image"]'), 20000, 100)
  await clickText(centre, '[data-test="media-save"]', '保存')
  await waitForText(centre, '已添加')
  await waitFor('the added account', async () => (await texts(centre, '[data-test="apply-account"]')).some((t) => t.includes('1.2万')))
  const added = cloud.state.certification.mediaAccounts['1001'][0]
  assert.deepEqual([added.platform, added.accountId, added.fansCount], ['douyin', 'ceshi_zhubo', 12345])
  assert.match(added.screenshot, /^\/uploads\/.+\.png$/)

  await typeInto(centre, '[data-field="realName"] input', '张明')
  await typeInto(centre, '[data-field="idCard"] input', '110101199003071234')
  await typeInto(centre, '[data-field="contactPhone"] input', '13812345678')
  await typeInto(centre, '[data-field="backupContactPhone"] input', '13812345678')
  await click(centre, '[data-field="experience"] .t-select')
  await clickText(centre, '.t-select-option', '3-5年')
  await shot(centre, 'cert-apply-filled.png')
  await clickTextInView(centre, '[data-test="apply-submit"]', '提交认证申请')
  await waitForText(centre, '联系电话与备用联系电话不能相同')
  assert.equal(cloud.requests.filter((r) => r.path === '/user/certification/apply').length, 0)

  await typeInto(centre, '[data-field="backupContactPhone"] input', '13912345678')
  await clickTextInView(centre, '[data-test="apply-submit"]', '提交认证申请')
  await waitForText(centre, '本次认证需支付认证审核服务费 ¥99')
  await clickText(centre, '.t-dialog__footer button', '确认支付')
  await waitForText(centre, '收银台')
  await click(centre, '[data-test="cashier"] [data-way="balance"]')
  await clickText(centre, '[data-test="cashier-pay"]', '余额支付')
  await waitForText(centre, '支付成功')
  assert.equal(cloud.state.cashier.balances['1001'], 401)

  // Back in the list: the paid application waits for review and no method card is offered.
  await waitFor('the application under review', async () => (await texts(centre, '[data-test="cert-record-status"]'))[0] === '待审核')
  assert.equal((await centre.$$('[data-test="cert-method"]')).length, 0)
  const [application] = cloud.state.certification.applications['1001']
  assert.equal(JSON.parse(application.formData).backupContactPhone, '13912345678')
  assert.deepEqual([application.typeCode, application.typeCodes, application.sportIds], ['anchor', ['anchor'], [1]])

  await cloud.control('certification-review', { id: application.id, pass: true })
  await clickText(centre, '[data-test="cert-refresh"]', '刷新')
  await waitFor('the held certification', async () => (await texts(centre, '[data-test="cert-held"] [data-test="cert-chip"]'))[0] === '✓自媒体认证')
  await waitForText(centre, '我的认证')
  await shot(centre, 'cert-list-held.png')

  await click(centre, '[data-test="cert-held"]')
  await waitForText(centre, '认证详情')
  const idNumber = await byText(centre, '[data-field="idCard"] [data-test="detail-value"]', `11${'*'.repeat(14)}34`)
  assert.ok(idNumber)
  assert.equal(await centre.$eval('[data-field="realName"] [data-test="detail-value"]', (el) => el.textContent.trim()), '张明')
  assert.equal(await centre.$eval('[data-field="contactPhone"] [data-test="detail-value"]', (el) => el.textContent.trim()), '138****678')
  await shot(centre, 'cert-detail.png')

  // The hall reads its badge when it mounts: after a reload it shows the new certification.
  await main.reload()
  await waitForRoute(main, '/', 30000)
  await waitFor('the hall badge', async () => (await texts(main, '[data-test="cert-area"] [data-test="cert-chip"]'))[0] === '✓自媒体认证', 30000)
})

test('closing the payment question leaves the application to pay from the list, where it is withdrawn', async () => {
  cloud.state.certification.held['1001'] = []
  cloud.state.certification.applications['1001'] = []
  const applies = () => cloud.requests.filter((r) => r.path === '/user/certification/apply').length
  const appliedBefore = applies()
  await clickText(centre, '[data-test="detail-back"]', '返回')
  await waitFor('the method cards', async () => (await centre.$$('[data-test="cert-method"]')).length === 2)
  await click(centre, '[data-test="cert-method"][data-subject="personal"] [data-test="cert-start"]')
  await waitForText(centre, '认证申请')
  await clickText(centre, '[data-test="apply-type"]', '解说员')
  await clickText(centre, '[data-test="apply-sport"]', '足球')
  // The account added before is still there.
  await waitFor('the account', async () => (await centre.$$('[data-test="apply-account"]')).length === 1)
  await typeInto(centre, '[data-field="realName"] input', '李华')
  await typeInto(centre, '[data-field="idCard"] input', '11010119900307123X')
  await typeInto(centre, '[data-field="contactPhone"] input', '13712345678')
  await click(centre, '[data-field="experience"] .t-select')
  await clickText(centre, '.t-select-option', '1-3年')
  await clickTextInView(centre, '[data-test="apply-submit"]', '提交认证申请')
  await waitForText(centre, '本次认证需支付认证审核服务费 ¥99')
  await centre.keyboard.press('Escape')

  await waitFor('the unpaid application', async () => (await texts(centre, '[data-test="cert-record-status"]'))[0] === '待支付')
  assert.equal(applies(), appliedBefore + 1)
  assert.equal((await centre.$$('[data-test="cert-method"]')).length, 0)
  await byText(centre, '[data-test="cert-pay"]', '去支付')

  await clickText(centre, '[data-test="cert-cancel"]', '撤销申请')
  await waitForText(centre, '确定撤销本次认证申请吗？撤销后该申请将标记为已取消，您可以重新发起认证。')
  await clickText(centre, '.t-dialog__footer button', '撤销')
  await waitForText(centre, '已撤销')
  await waitFor('the cancelled application', async () => (await texts(centre, '[data-test="cert-record-status"]'))[0] === '已取消')
  await waitFor('the method cards again', async () => (await centre.$$('[data-test="cert-method"]')).length === 2)
})
