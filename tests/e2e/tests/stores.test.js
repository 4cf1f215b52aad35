// The account store on a disk that cannot keep it, in the real host: the sign-in holds for the run, the
// page says once (in the user's language) that it was not saved, and the next start asks again.
'use strict'

const { test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { startDisplay, startHost, pageFor, waitFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { waitForRoute } = require('../support/session')

let display
let cloud

const visibleText = (page) => page.evaluate(() => document.body.innerText)
const waitForText = (page, text, timeoutMs = 30000) =>
  waitFor(`text ${text}`, async () => (await visibleText(page)).includes(text), timeoutMs, 50)
const shot = (page, name) =>
  process.env.VELKO_E2E_SHOTS ? page.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, name) }) : null

async function fill(page, field, text) {
  const selector = `[data-test="${field}"] input`
  await page.waitForSelector(selector, { visible: true })
  await page.type(selector, text)
}

async function press(page, selector) {
  await page.waitForSelector(selector)
  await page.$eval(selector, (element) => element.click())
}

async function signInBySms(page) {
  await press(page, '[data-test="tab-smscode"]')
  await fill(page, 'mobile', '13800138000')
  await fill(page, 'smscode', '246810')
  await press(page, '[data-test="terms"] input')
  await page.click('[data-test="submit"]')
}

before(async () => {
  display = await startDisplay()
  cloud = await startCloud()
})

after(async () => {
  await cloud?.stop()
  await display?.stop()
})

test('a sign-in that cannot be saved on this computer says so once, in either language, and the next start asks again', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
  // A folder with something in it where the store goes: every write of the store fails, even for root.
  fs.mkdirSync(path.join(home, 'data', 'com.velkoplay.live', 'secure-store.json', 'inside'), { recursive: true })
  let host
  let again
  try {
    for (const [locale, warning, success] of [
      ['zh-cn', '登录成功，但未能保存到本机，下次启动需要重新登录', '登录成功'],
      ['en', 'Signed in but not saved: sign in again next start', 'Signed in'],
    ]) {
      host = await startHost(display, { home, env: { TZ: 'Asia/Shanghai' } })
      const page = await pageFor(host, 'main', 90000)
      await waitForRoute(page, '/login', 60000)
      if (locale === 'en') {
        await page.evaluate(() => window.localStorage.setItem('app-locale', 'en'))
        await page.reload()
        await waitForText(page, 'Please sign in')
      }
      await signInBySms(page)
      await waitForText(page, warning)
      // One message: the plain success toast is not shown beside the warning.
      const toasts = await page.$$eval('.t-message', (items) => items.map((item) => item.textContent.trim()))
      assert.equal(toasts.filter((text) => text.startsWith(warning)).length, 1, toasts.join(' | '))
      assert.ok(!toasts.includes(success), toasts.join(' | '))
      await shot(page, `sign-in-not-saved-${locale}.png`)
      await waitForRoute(page, '/')
      assert.ok((await page.evaluate(() => window.__velko.invoke('get_account_info'))).token)
      page.evaluate(() => window.__velko.invoke('close_window', { name: 'main' })).catch(() => null)
      assert.deepEqual(await host.exited, { code: 0, signal: null })
      await host.stop()
      host = null
    }
    // Nothing was kept: the next start opens the sign-in page.
    again = await startHost(display, { home, env: { TZ: 'Asia/Shanghai' } })
    const restarted = await pageFor(again, 'main', 90000)
    await waitForRoute(restarted, '/login', 60000)
    assert.equal(await restarted.evaluate(() => window.__velko.invoke('get_account_info')), null)
  } finally {
    await host?.stop()
    await again?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  }
})
