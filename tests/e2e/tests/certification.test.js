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
const emptyPng = path.join(os.tmpdir(), `velko-e2e-cert-empty-${process.pid}.png`)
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

// Every toast the page shows from now on, in order, so a test can tell one toast from two.
const recordToasts = (page) =>
  page.evaluate(() => {
    window.__shownToasts = []
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType !== 1) continue
          const found = node.matches('.t-message') ? [node] : [...node.querySelectorAll('.t-message')]
          for (const message of found) window.__shownToasts.push(message.textContent.trim())
        }
      }
    }).observe(document.body, { subtree: true, childList: true })
  })
const shownToasts = (page) => page.evaluate(() => window.__shownToasts)
const valueOf = (page, selector) => page.$eval(selector, (input) => input.value)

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
  fs.writeFileSync(emptyPng, Buffer.alloc(0))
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
  fs.rmSync(emptyPng, { force: true })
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
  // A follower count below the field's minimum is refused, with its message, and nothing is sent.
  await typeInto(centre, '[data-test="media-form"] .t-input-number input', '-5')
  await clickText(centre, '[data-test="media-save"]', '保存')
  await waitForText(centre, '粉丝数不能小于 0')
  assert.equal(cloud.requests.filter((r) => r.path === '/user/media-account').length, 0)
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

test('an organisation application keeps what was typed through the onboarding its submit asks for', async () => {
  cloud.state.certification.held['1001'] = []
  cloud.state.certification.applications['1001'] = []
  delete cloud.state.certification.organizations['1001']
  if (cloud.state.certification.organizationApplications) delete cloud.state.certification.organizationApplications['1001']
  const onboardings = () => cloud.requests.filter((r) => r.path === '/user/organization/apply')
  const onboardedBefore = onboardings().length

  // Not onboarded: the method card opens the onboarding dialog, whose fields say what they want.
  await click(centre, '[data-test="cert-method"][data-subject="org"] [data-test="cert-start"]')
  await waitForText(centre, '机构入驻信息')
  assert.equal(await centre.$eval('[data-test="org-name"] input', (input) => input.placeholder), '请输入机构名称')
  await typeInto(centre, '[data-test="org-name"] input', '星火体育')
  await click(centre, '[data-test="org-type"]')
  await clickText(centre, '.t-select-option', '场馆运营方')
  await typeInto(centre, '[data-test="org-contact"] input', '王强')
  await typeInto(centre, '[data-test="org-phone"] input', '13700001111')
  // The status cannot be read after this onboarding: the form opens untied and says the status could not
  // be read, never that the organisation has not onboarded.
  await cloud.control('force', { method: 'GET', path: '/user/organization', times: 2 })
  await shot(centre, 'cert-org-dialog.png')
  await clickTextInView(centre, '[data-test="org-submit"]', '提交入驻申请')
  await waitForText(centre, '机构入驻状态未能读取')
  assert.ok(!(await centre.evaluate(() => document.body.innerText)).includes('尚未提交机构入驻信息'))
  assert.equal(onboardings().length, onboardedBefore + 1)
  await shot(centre, 'cert-org-status-not-read.png')
  // The cloud has lost that onboarding meanwhile: read again, the form knows there is none.
  delete cloud.state.certification.organizationApplications['1001']
  await click(centre, '[data-test="apply-onboarding-retry"]')
  await waitForText(centre, '尚未提交机构入驻信息')

  // What was given at onboarding is in the application already.
  await waitFor('the carried name', async () => (await valueOf(centre, '[data-field="orgName"] input')) === '星火体育')
  assert.equal(await valueOf(centre, '[data-field="contactPhone"] input'), '13700001111')
  assert.deepEqual(await texts(centre, '[data-test="apply-type"].apply__choice--on'), ['场馆运营方'])

  await typeInto(centre, '[data-field="contactName"] input', '李雷')
  await clickTextInView(centre, '[data-test="apply-sport"]', '篮球')
  await clickTextInView(centre, '[data-test="apply-submit"]', '提交认证申请')
  await waitForText(centre, '机构入驻信息')
  await clickTextInView(centre, '[data-test="org-submit"]', '提交入驻申请')
  await waitForText(centre, '入驻申请审核中，可继续提交认证，提交时将一并关联')
  assert.equal(onboardings().length, onboardedBefore + 2)
  assert.equal(await valueOf(centre, '[data-field="contactName"] input'), '李雷')
  assert.deepEqual(await texts(centre, '[data-test="apply-sport"].apply__choice--on'), ['篮球'])

  // An upload the cloud refuses shows the cloud's text once; a good one then fills the field.
  await recordToasts(centre)
  const license = '[data-field="license"] [data-test="cert-image-input"]'
  await (await waitFor('the licence input', () => centre.$(license))).uploadFile(emptyPng)
  await waitForText(centre, '未收到文件')
  await (await centre.$(license)).uploadFile(screenshotPng)
  await waitFor('the uploaded licence', () => centre.$('[data-field="license"] [data-test="cert-image"]'), 20000, 100)
  assert.deepEqual((await shownToasts(centre)).filter((text) => text !== ''), ['未收到文件'])

  const tiedTo = cloud.state.certification.organizationApplications['1001'].id
  await clickTextInView(centre, '[data-test="apply-submit"]', '提交认证申请')
  await waitForText(centre, '认证申请已关联机构入驻申请（审核中）')
  const [application] = cloud.state.certification.applications['1001']
  assert.equal(application.organizationApplicationId, tiedTo)
  assert.equal(application.typeCode, 'venue')
  assert.deepEqual(JSON.parse(application.formData), {
    orgName: '星火体育',
    contactName: '李雷',
    contactPhone: '13700001111',
    scale: '',
    license: JSON.parse(application.formData).license,
  })
  assert.match(JSON.parse(application.formData).license, /^\/uploads\/.+\.png$/)
  await clickText(centre, '.t-dialog__footer button', '确认支付')

  // The cashier fits this window, the smallest that opens it: the QR code and its button are in view.
  await click(centre, '[data-test="cashier"] [data-way="alipay"]')
  await clickText(centre, '[data-test="cashier-pay"]', '获取支付二维码')
  await waitFor('the QR code', () => centre.$('[data-test="cashier-qr"] canvas, [data-test="cashier-qr"] svg, [data-test="cashier-qr"] img'))
  await byText(centre, '[data-test="cashier-pay"]', '刷新二维码')
  await shot(centre, 'cert-cashier-qr.png')
  const fit = await centre.evaluate(() => {
    const inside = (inner, outer) =>
      inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5 && inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5
    const view = { top: 0, left: 0, bottom: window.innerHeight, right: window.innerWidth }
    // The open cashier: the one showing a QR code (an unopened one may sit hidden in the page).
    const open = document.querySelector('[data-test="cashier-qr"]').closest('[data-test="cashier"]')
    const body = open.getBoundingClientRect()
    const shown = (selector) => {
      const rect = open.querySelector(selector).getBoundingClientRect()
      return inside(rect, view) && inside(rect, body)
    }
    return { height: window.innerHeight, qr: shown('[data-test="cashier-qr"]'), button: shown('[data-test="cashier-pay"]') }
  })
  assert.ok(fit.height <= 480, `the window is ${fit.height} px tall`)
  assert.deepEqual([fit.qr, fit.button], [true, true])
  const closeIcon = await waitFor('the cashier close icon', async () => {
    for (const icon of await centre.$$('.cashier .t-dialog__close')) if (await icon.boundingBox()) return icon
    return null
  })
  await clickStill(centre, closeIcon, 'the cashier close icon')
  await waitFor('the unpaid application', async () => (await texts(centre, '[data-test="cert-record-status"]'))[0] === '待支付')
})

test('a held certification that names no product says its materials cannot be viewed', async () => {
  cloud.state.certification.held['1001'] = [{ id: 900, code: 'media', certificationName: '旧版认证', status: 1, expireTime: '' }]
  await clickText(centre, '[data-test="cert-refresh"]', '刷新')
  await waitFor('the held certification', async () => (await texts(centre, '[data-test="cert-held"] .list__held-name'))[0] === '旧版认证')
  // The refresh reads several lists; a press while the last of them still loads can meet a list that is
  // drawn again under it.
  await waitFor('the list loaded', async () => !(await centre.$('.list__loading')), 20000, 100)
  // A press that met the list while it was drawn again opened nothing: the user presses once more.
  const unavailable = await waitFor('the unavailable detail', async () => {
    const detail = await centre.$('[data-test="detail-unavailable"]')
    if (detail) return detail
    if (await centre.$('[data-test="cert-held"]')) await click(centre, '[data-test="cert-held"]').catch(() => undefined)
    return null
  }, 30000, 1000)
  assert.match(await unavailable.evaluate((el) => el.innerText), /认证资料暂不可查看/)
  await clickText(centre, '[data-test="detail-unavailable"] button', '返回')
  await waitFor('the list again', () => centre.$('[data-test="cert-list"]'))
})

// Whether a button shows the kit's busy state.
const spinning = (page, selector) => page.$eval(selector, (el) => el.classList.contains('t-is-loading'))
const visibleForms = (page, selector) => page.$$eval(selector, (nodes) => nodes.filter((el) => el.getClientRects().length > 0).length)

test('a media-account save answered after its dialog was closed leaves the next opening open, idle and as typed', async () => {
  cloud.state.certification.held['1001'] = []
  cloud.state.certification.applications['1001'] = []
  await clickText(centre, '[data-test="cert-refresh"]', '刷新')
  await waitFor('the method cards', async () => (await centre.$$('[data-test="cert-method"]')).length === 2)
  await click(centre, '[data-test="cert-method"][data-subject="personal"] [data-test="cert-start"]')
  await waitForText(centre, '认证申请')
  const sent = (accountId) => cloud.requests.some((r) => r.method === 'POST' && r.path === '/user/media-account' && r.body.accountId === accountId)

  await cloud.control('delay', { method: 'POST', path: '/user/media-account', ms: 7000 })
  try {
    await clickTextInView(centre, '[data-test="apply-add-account"]', '添加账号')
    await waitFor('the dialog', async () => (await visibleForms(centre, '[data-test="media-form"]')) === 1, 20000, 100)
    await typeInto(centre, '[data-test="media-account"] input', 'late_account')
    await clickText(centre, '[data-test="media-save"]', '保存')
    await waitFor('the held save sent', () => sent('late_account'), 20000, 50)
    await centre.keyboard.press('Escape')
    await waitFor('the dialog closed', async () => (await visibleForms(centre, '[data-test="media-form"]')) === 0, 20000, 100)

    await clickTextInView(centre, '[data-test="apply-add-account"]', '添加账号')
    await waitFor('the dialog again', async () => (await visibleForms(centre, '[data-test="media-form"]')) === 1, 20000, 100)
    await typeInto(centre, '[data-test="media-account"] input', 'second_account')
    assert.equal(await spinning(centre, '[data-test="media-save"]'), false, 'the new opening is not busy with the old save')

    // The old save's answer lands: its account is listed, and the dialog shown now stays as typed.
    await waitFor('the late account listed', async () => (await texts(centre, '[data-test="apply-account"]')).some((t) => t.includes('late_account')), 20000, 100)
    assert.equal(await visibleForms(centre, '[data-test="media-form"]'), 1)
    assert.equal(await valueOf(centre, '[data-test="media-account"] input'), 'second_account')
    await shot(centre, 'cert-media-late-zh.png')
  } finally {
    await cloud.control('delay', { method: 'POST', path: '/user/media-account', ms: 0 })
  }
  await clickText(centre, '[data-test="media-save"]', '保存')
  await waitFor('the second account listed', async () => (await texts(centre, '[data-test="apply-account"]')).some((t) => t.includes('second_account')), 20000, 100)
  await waitFor('the dialog closed by its own save', async () => (await visibleForms(centre, '[data-test="media-form"]')) === 0, 20000, 100)
})

test('a certification submit answered after the user went back opens no payment question over the list', async () => {
  await clickText(centre, '[data-test="apply-type"]', '解说员')
  await clickText(centre, '[data-test="apply-sport"]', '足球')
  await typeInto(centre, '[data-field="realName"] input', '李华')
  await typeInto(centre, '[data-field="idCard"] input', '11010119900307123X')
  await typeInto(centre, '[data-field="contactPhone"] input', '13712345678')
  await click(centre, '[data-field="experience"] .t-select')
  await clickText(centre, '.t-select-option', '1-3年')
  const applied = () => cloud.requests.some((r) => r.method === 'POST' && r.path === '/user/certification/apply')
  await recordToasts(centre)
  await cloud.control('delay', { method: 'POST', path: '/user/certification/apply', ms: 7000 })
  try {
    await clickTextInView(centre, '[data-test="apply-submit"]', '提交认证申请')
    await waitFor('the held submit sent', applied, 20000, 50)
    await clickTextInView(centre, '[data-test="apply-back"]', '返回')
    await waitFor('the list', () => centre.$('[data-test="cert-list"]'), 20000, 100)
    // The answer lands in the list: the application waits for its payment there, and no question asks for it.
    await waitFor('the unpaid application', async () => (await texts(centre, '[data-test="cert-record-status"]'))[0] === '待支付', 20000, 100)
    await waitFor('the outcome told', async () => (await shownToasts(centre)).includes('申请已提交，可在申请记录中去支付'), 20000, 100)
  } finally {
    await cloud.control('delay', { method: 'POST', path: '/user/certification/apply', ms: 0 })
  }
  assert.ok(!(await visibleText(centre)).includes('本次认证需支付认证审核服务费'), 'no payment question over the list')
  await shot(centre, 'cert-late-submit-zh.png')
})
