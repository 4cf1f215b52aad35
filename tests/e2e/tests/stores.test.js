// The account store on a disk that cannot keep it, in the real host: the sign-in holds for the run, the
// page says once (in the user's language) that it was not saved, and the next start asks again; a disk that
// takes it again later keeps it after all. And store files that are not files: the start goes on signed out.
'use strict'

const { test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { execFileSync } = require('node:child_process')
const { sleep, startDisplay, startHost, pageFor, waitFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { waitForRoute } = require('../support/session')
const { invoke } = require('../support/pages')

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

test('a sign-in that cannot be saved on this computer says so once, in either language, that it retries, and a start after a quit that still could not save it asks again', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
  // A folder with something in it where the store goes: every write of the store fails, even for root.
  fs.mkdirSync(path.join(home, 'data', 'com.velkoplay.live', 'secure-store.json', 'inside'), { recursive: true })
  let host
  let again
  try {
    for (const [locale, warning, success] of [
      ['zh-cn', '登录成功，但暂未能保存到本机，稍后自动重试', '登录成功'],
      ['en', 'Signed in, but not yet saved on this computer: retrying', 'Signed in'],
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

// How the host ended, or that it still runs after a generous bound.
const ending = (host, boundMs = 30000) =>
  Promise.race([host.exited, sleep(boundMs).then(() => ({ code: 'still running', signal: null }))])

// Opening a FIFO nobody writes waits for a writer; the start must not.
for (const [what, prepare] of [
  [
    'the account store',
    (data) => {
      execFileSync('mkfifo', [path.join(data, 'secure-store.json')])
      return path.join(data, 'secure-store.json')
    },
  ],
  [
    'the protection key of a protected store',
    (data, config) => {
      // A store that carries the protection's mark, so that the start reads the key to open it.
      fs.writeFileSync(path.join(data, 'secure-store.json'), Buffer.concat([Buffer.from('VKPROT\x00\x01', 'latin1'), Buffer.alloc(64, 7)]))
      fs.mkdirSync(config, { recursive: true })
      execFileSync('mkfifo', [path.join(config, 'user-protect.key')])
      return path.join(config, 'user-protect.key')
    },
  ],
]) {
  test(`${what} a FIFO: the window comes signed out, the FIFO stays, and SIGTERM ends the host`, async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
    const data = path.join(home, 'data', 'com.velkoplay.live')
    fs.mkdirSync(data, { recursive: true })
    const fifo = prepare(data, path.join(home, 'config', 'com.velkoplay.live'))
    let host
    try {
      host = await startHost(display, { home, env: { TZ: 'Asia/Shanghai' } })
      const page = await pageFor(host, 'main', 90000)
      await waitForRoute(page, '/login', 60000)
      assert.deepEqual(await invoke(page, 'get_account_info', {}), { ok: null })
      assert.equal(host.linesMatching(/^\[账号\] 暂时无法读取 .*not an ordinary file/, host.stderr).length, 1)
      assert.ok(fs.lstatSync(fifo).isFIFO())
      host.child.kill('SIGTERM')
      assert.deepEqual(await ending(host), { code: 0, signal: null })
    } finally {
      await host?.stop()
      fs.rmSync(home, { recursive: true, force: true })
    }
  })
}

test('a sign-in the full disk refused is kept once the disk takes it again, and the next start is signed in', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
  const limit = 1024 * 1024
  let host
  let again
  try {
    // Only the soft limit, so that it can be lifted while the host runs, as space is freed.
    host = await startHost(display, { home, prefix: ['prlimit', `--fsize=${limit}:unlimited`, '--'] })
    const main = await pageFor(host, 'main', 90000)
    // Larger than the limit: every write of it fails as on a full disk.
    const info = { token: 'e2e-token', user: { nickname: 'e2e', note: 'n'.repeat(2 * limit) }, version: Math.floor(Date.now() / 1000) }
    const refused = await invoke(main, 'set_account_info', { info })
    assert.match(String(refused.error), /^写入磁盘失败: 写入文件失败: File too large$/)
    // The same account again: tried again, still refused, and not logged twice.
    assert.match(String((await invoke(main, 'set_account_info', { info })).error), /File too large$/)
    assert.equal(host.linesMatching(/^\[账号\] 写入磁盘失败: /, host.stderr).length, 1)
    // Space again; the user quits at once.
    execFileSync('prlimit', ['--pid', String(host.child.pid), '--fsize=unlimited'])
    host.child.kill('SIGTERM')
    assert.deepEqual(await ending(host), { code: 0, signal: null })
    assert.equal(host.linesMatching('[账号] 账号信息已重新写入磁盘').length, 1)
    await host.stop()
    host = null

    // What the next start loads (the page may then sign the stand-in's unknown token out).
    again = await startHost(display, { home, connect: false })
    await again.waitForLine('[账号] 用户数据加载成功，用户: e2e', 60000)
  } finally {
    await host?.stop()
    await again?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  }
})
