// Sign-in in the real host against the stand-in cloud: SMS, password with the security check and QR;
// a second window on the sign-in page follows the first; signing out reaches every window; the offline
// placeholder; the SMS cooldown across a reload; a sign-in that survives a requested exit and a new start.
'use strict'

const { test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { startDisplay, startHost, pageFor, waitFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { routeOf, waitForRoute } = require('../support/session')

let display
let cloud
let host
let main

const phone = '13800138000'
const visibleText = (page) => page.evaluate(() => document.body.innerText)
const waitForText = (page, text, timeoutMs = 20000) =>
  waitFor(`text ${text}`, async () => (await visibleText(page)).includes(text), timeoutMs, 50)
const requestsTo = (method, pathname) => cloud.requests.filter((r) => r.method === method && r.path === pathname)
const hostAccount = (page) => page.evaluate(() => window.__velko.invoke('get_account_info'))
const shot = (page, name) =>
  process.env.VELKO_E2E_SHOTS ? page.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, name) }) : null

async function fill(page, field, text) {
  const selector = `[data-test="${field}"] input`
  await page.waitForSelector(selector, { visible: true })
  await page.$eval(selector, (input) => {
    input.value = ''
    input.dispatchEvent(new Event('input', { bubbles: true }))
  })
  await page.type(selector, text)
}

async function showTab(page, key) {
  await page.waitForSelector(`[data-test="tab-${key}"]`, { visible: true })
  // The page resizes its window when it is shown: a pointer click could land where the tab used to be.
  await page.$eval(`[data-test="tab-${key}"]`, (tab) => tab.click())
}

// A click delivered to the element itself: the component kit hides check-box inputs and animates dialogs in,
// which a pointer click at the element's centre can miss.
async function press(page, selector) {
  await page.waitForSelector(selector)
  await page.$eval(selector, (element) => element.click())
}

const tickTerms = (page) => press(page, '[data-test="terms"] input')

// Signs every window out the way a sign-out in any window does, and waits for the main window's form.
async function signOutEverywhere() {
  await main.evaluate(async () => {
    await window.__velko.invoke('user_logout')
    await window.__velko.emit('user-logout', null)
  })
  await waitForRoute(main, '/login')
}

function openWindowOn(name, route, width, height) {
  return main.evaluate(
    (args) => window.__velko.emit('request-create-window', args),
    { name, title: name, route, width, height, resizable: true, minimizable: true, maximizable: true, alwaysOnTop: false },
  )
}

before(async () => {
  display = await startDisplay()
  cloud = await startCloud()
  host = await startHost(display, { env: { TZ: 'Asia/Shanghai' } })
  main = await pageFor(host, 'main')
  await waitForRoute(main, '/login')
})

after(async () => {
  await host?.stop()
  await cloud?.stop()
  await display?.stop()
})

test('the sign-in page opens on the QR code with its hint', async () => {
  await waitFor('a QR token', async () => requestsTo('POST', '/user/auth/qr/create').length > 0)
  await waitForText(main, '请使用Velko SportsAPP扫码登录')
  await shot(main, 'login-qr.png')
})

test('an unticked terms box asks for consent before anything is sent', async () => {
  await showTab(main, 'smscode')
  await fill(main, 'mobile', phone)
  await fill(main, 'smscode', '246810')
  const sent = requestsTo('POST', '/user/auth/loginByCode').length
  await main.click('[data-test="submit"]')
  await waitForText(main, '服务协议和隐私政策')
  assert.equal(requestsTo('POST', '/user/auth/loginByCode').length, sent)
  await press(main, '[data-test="consent-cancel"]')
  await waitFor('the dialog to close', async () => !(await visibleText(main)).includes('请您仔细阅读并同意'))
})

test('the SMS cooldown shows on the button and survives a reload', async () => {
  await showTab(main, 'smscode')
  await fill(main, 'mobile', `+86${phone}`)
  await main.click('[data-test="send-code"]')
  await waitForText(main, '验证码已下发')
  const sent = requestsTo('POST', '/user/auth/sendCode')
  assert.deepEqual(sent[sent.length - 1].body, { phone })
  await waitFor('the countdown label', async () =>
    /^重新获取\(\d+s\)$/.test(await main.$eval('[data-test="send-code"]', (b) => b.textContent.trim())),
  )
  await shot(main, 'login-sms.png')
  await main.reload()
  await showTab(main, 'smscode')
  const label = await waitFor('the resumed countdown', async () => {
    const text = await main.$eval('[data-test="send-code"]', (b) => b.textContent.trim())
    return /^重新获取\((\d+)s\)$/.exec(text)
  })
  assert.ok(Number(label[1]) > 0 && Number(label[1]) <= 60)
  assert.equal(await main.$eval('[data-test="send-code"]', (b) => b.disabled), true)
})

// The code button's label, and whether all of it shows: inside the button, the button inside the form's
// column (the card clips whatever runs past it) and inside the window.
const codeButton = (page) =>
  page.$eval('[data-test="send-code"]', (button) => {
    const range = document.createRange()
    range.selectNodeContents(button)
    const text = range.getBoundingClientRect()
    const box = button.getBoundingClientRect()
    const column = button.closest('.login-form').getBoundingClientRect()
    // Inside the button's padding: a label that eats into it is one wider font away from being cut off.
    const style = getComputedStyle(button)
    const inner = [
      box.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft),
      box.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight),
    ]
    const fits =
      text.left >= inner[0] - 0.5 && text.right <= inner[1] + 0.5 && box.right <= column.right + 0.5 && box.right <= window.innerWidth
    return { label: button.textContent.trim(), fits, text: [text.left, text.right], inner, box: [box.left, box.right], column: column.right, width: window.innerWidth }
  })

test('the code button shows its whole label during and after the countdown, in both languages', async () => {
  const labels = {
    'zh-cn': [/^重新获取\(\d+s\)$/, '获取验证码'],
    en: [/^Resend \(\d+s\)$/, 'Get code'],
  }
  try {
    for (const [locale, [counting, ended]] of Object.entries(labels)) {
      // A fresh cooldown's two-digit count is the widest label; a short one then runs out.
      for (const [seconds, digits] of [[60, /\(\d\ds\)/], [3, /\(\ds\)/]]) {
        await main.evaluate((l, s) => {
          localStorage.setItem('app-locale', l)
          localStorage.setItem('smsCodeCooldownEndAt', String(Math.floor(Date.now() / 1000) + s))
        }, locale, seconds)
        await main.reload()
        await showTab(main, 'smscode')
        const during = await waitFor(`the ${locale} countdown from ${seconds}s`, async () => {
          const seen = await codeButton(main)
          return counting.test(seen.label) && digits.test(seen.label) && seen
        })
        assert.ok(during.fits, `${locale} countdown label cut off: ${JSON.stringify(during)}`)
        if (seconds === 60) await shot(main, `login-code-${locale}-counting.png`)
      }
      const after = await waitFor(`the ${locale} label after the countdown`, async () => {
        const seen = await codeButton(main)
        return seen.label === ended && seen
      })
      assert.ok(after.fits, `${locale} label after the countdown cut off: ${JSON.stringify(after)}`)
      await shot(main, `login-code-${locale}.png`)
    }
  } finally {
    await main.evaluate(() => localStorage.removeItem('app-locale'))
    await main.reload()
    // The page opens on the QR code after a reload; the next test expects the SMS form it was left on.
    await showTab(main, 'smscode')
    await main.waitForSelector('[data-test="mobile"]', { visible: true })
  }
})

test('while offline no form shows, and it returns with the network', async () => {
  const session = await main.target().createCDPSession()
  const conditions = (offline) =>
    session.send('Network.emulateNetworkConditions', { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 })
  await session.send('Network.enable')
  try {
    await conditions(true)
    await main.waitForSelector('[data-test="offline"]', { visible: true })
    assert.equal(await main.$('[data-test="mobile"]'), null)
    await shot(main, 'login-offline.png')
  } finally {
    await conditions(false)
  }
  await main.waitForSelector('[data-test="mobile"]', { visible: true })
  await session.detach()
})

test('signing in by SMS in the main window takes a second window off its sign-in page', async () => {
  await openWindowOn('games', '/plugin/games', 980, 700)
  const games = await pageFor(host, 'games')
  await waitForRoute(games, '/login')
  await main.reload()
  await waitForRoute(main, '/login')
  await showTab(main, 'smscode')
  await fill(main, 'mobile', phone)
  await fill(main, 'smscode', '246810')
  await tickTerms(main)
  await press(main, '[data-test="remember"] input')
  await main.click('[data-test="submit"]')
  await waitForRoute(main, '/')
  await waitForRoute(games, '/plugin/games')
  assert.ok((await hostAccount(main)).token)
  assert.equal(await main.evaluate(() => window.localStorage.getItem('rememberedPhone')), phone)
  await signOutEverywhere()
  await waitForRoute(games, '/login')
  await games.evaluate(() => window.__velko.invoke('close_window', { name: 'games' })).catch(() => undefined)
})

test('the remembered phone fills the form after signing out', async () => {
  await showTab(main, 'pass')
  await main.waitForSelector('[data-test="mobile"] input', { visible: true })
  assert.equal(await main.$eval('[data-test="mobile"] input', (input) => input.value), phone)
  assert.equal(await routeOf(main), '/login')
})

test('a password sign-in that asks for the security check sends a code and signs in with it', async () => {
  await cloud.control('password-check', { on: true })
  try {
    await showTab(main, 'pass')
    await fill(main, 'mobile', phone)
    await fill(main, 'password', 'velko2026')
    await tickTerms(main)
    const codes = requestsTo('POST', '/user/auth/sendCode').length
    await main.click('[data-test="submit"]')
    await waitForText(main, '检测到登录环境变化，请输入 138*****000 收到的短信验证码')
    await waitFor('the code sent at once', async () => requestsTo('POST', '/user/auth/sendCode').length === codes + 1)
    await shot(main, 'login-verify.png')
    await fill(main, 'verify-code', '24681')
    // With a code typed the input shows its clear icon: the countdown button still fits in the dialog, which
    // scrolls neither way.
    const fit = await main.$eval('[data-test="verify-code"]', (input) => {
      const body = input.closest('.t-dialog__body')
      const resend = document.querySelector('[data-test="verify-resend"]').getBoundingClientRect()
      return { overflow: body.scrollWidth - body.clientWidth, past: Math.round(resend.right - body.getBoundingClientRect().right) }
    })
    assert.ok(fit.overflow <= 0 && fit.past <= 0, `the typed dialog overflows: ${JSON.stringify(fit)}`)
    await press(main, '[data-test="verify-confirm"]')
    await waitForText(main, '请输入6位数字验证码')
    const logins = requestsTo('POST', '/user/auth/login')
    assert.equal(logins.length, 1)
    await fill(main, 'verify-code', '246810')
    await press(main, '[data-test="verify-confirm"]')
    await waitForRoute(main, '/')
    const last = requestsTo('POST', '/user/auth/login').pop()
    assert.deepEqual(last.body, { phone, password: 'velko2026', code: '246810' })
  } finally {
    await cloud.control('password-check', { on: false })
  }
  await signOutEverywhere()
})

test('a scanned and confirmed QR code signs the main window in', async () => {
  await showTab(main, 'smscode')
  const codes = requestsTo('POST', '/user/auth/qr/create').length
  await showTab(main, 'appScan')
  await waitFor('a new QR code', async () => requestsTo('POST', '/user/auth/qr/create').length > codes)
  await main.waitForSelector('[data-state="active"]')
  await cloud.control('qr', { status: 'scanned' })
  await main.waitForSelector('[data-state="scanned"]')
  await cloud.control('qr', { status: 'confirmed' })
  await waitForRoute(main, '/')
  assert.ok((await hostAccount(main)).token)
  await signOutEverywhere()
})

test('an account signed in through the form survives a requested exit: the next start opens the hall', async () => {
  // Its own host on its own home folder; the shared one is done.
  await host.stop()
  host = null
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
  let first
  let again
  try {
    first = await startHost(display, { home, env: { TZ: 'Asia/Shanghai' } })
    const page = await pageFor(first, 'main')
    await waitForRoute(page, '/login', 60000)
    await showTab(page, 'smscode')
    await fill(page, 'mobile', phone)
    await fill(page, 'smscode', '246810')
    await tickTerms(page)
    await page.click('[data-test="submit"]')
    await waitForRoute(page, '/')
    const token = (await hostAccount(page)).token
    assert.ok(token)
    // A requested exit: the account is on disk before the process ends.
    page.evaluate(() => window.__velko.invoke('close_window', { name: 'main' })).catch(() => null)
    assert.deepEqual(await first.exited, { code: 0, signal: null })
    await first.stop()

    again = await startHost(display, { home, env: { TZ: 'Asia/Shanghai' } })
    const restarted = await pageFor(again, 'main', 90000)
    // Every route the page shows on the way is recorded: the sign-in page must not be one of them.
    await restarted.evaluate(() => {
      window.__e2eRoutes = [location.hash]
      window.addEventListener('hashchange', () => window.__e2eRoutes.push(location.hash))
    })
    // The hall's user panel, then the route: a fresh page starts on "/" before its guard decides.
    await waitForText(restarted, '测试主播', 60000)
    await waitForRoute(restarted, '/')
    assert.equal((await hostAccount(restarted)).token, token)
    assert.ok(!(await restarted.evaluate(() => window.__e2eRoutes)).includes('#/login'))
  } finally {
    await first?.stop()
    await again?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  }
})
