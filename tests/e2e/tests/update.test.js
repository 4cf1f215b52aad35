// The update flow in the real host against the update-server stand-in on the configured manifest origin:
// the title bar's check opens the update window, the download shows its progress, a package with a bad
// signature is refused, and the installation reaches the test installer while the host exits 0 with no
// child process left.
'use strict'

const { test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { processesIn, waitFor, startDisplay, startHost, pageFor } = require('../support/host')
const { startCloud } = require('../support/cloud')

let display
let cloud
let updates

before(async () => {
  display = await startDisplay()
  cloud = await startCloud()
  updates = cloud.updates
})

after(async () => {
  await cloud?.stop()
  await display?.stop()
})

const signedInAccount = () => ({
  token: 'seed-token-1001',
  refreshToken: 'seed-refresh-1001',
  user: { id: 1001, avatar: '', nickname: '测试主播', phone: '13800138000', gender: 1, groupId: 0, status: 1 },
  anchor: null,
  needRefresh: false,
  version: Math.floor(Date.now() / 1000),
})

// A click whose effect closes the page (the window closes, the host ends) may lose the reply to its last
// mouse event: only that failure is let through, and the caller waits for the effect.
const clickClosing = (page, selector) =>
  page.click(selector).catch((error) => {
    if (!/Target closed|Session closed/.test(String(error && error.message))) throw error
  })

const text = (page, selector) => page.$eval(selector, (el) => el.textContent.trim()).catch(() => null)

async function checkFromTitleBar(page) {
  await page.click('[data-toolbox="setting"]')
  await page.waitForSelector('[data-toolbox-menu="check-update"]', { visible: true })
  await page.click('[data-toolbox-menu="check-update"]')
  // A chosen item closes the menu.
  await page.waitForSelector('[data-toolbox-menu="check-update"]', { hidden: true })
}

// Signs the main window in, so its title bar offers the settings menu, and checks for updates from there.
// The main window's page may still be moving into its window while the start settles: find it afresh on
// every try.
async function openUpdateWindow(host) {
  const main = await pageFor(host, 'main')
  await main.evaluate((info) => window.__velko.invoke('set_account_info', { info }), signedInAccount())
  await main.evaluate(() => {
    location.hash = '#/'
    location.reload()
  })
  await waitFor('the update check from the title bar', async () => {
    const page = await pageFor(host, 'main')
    if (!(await page.$('.toolbox [data-toolbox="setting"]'))) return false
    await checkFromTitleBar(page)
    return true
  }, 60000, 200)
  return pageFor(host, 'updater')
}

test('a verified download shows its progress to 100 and waits to install', async () => {
  updates.reset()
  updates.update({ chunkDelayMs: 15, packageBytes: 1024 * 1024, chunkBytes: 32 * 1024 })
  const host = await startHost(display)
  try {
    const updater = await openUpdateWindow(host)
    await waitFor('the new version', async () => (await text(updater, '[data-updater="version"]')) === '3.3.0')
    assert.equal(await text(updater, '[data-updater="release-date"]'), '2026-12-16')
    const notes = await updater.$eval('[data-updater="notes"]', (el) => ({ text: el.textContent, wrap: getComputedStyle(el).whiteSpace }))
    assert.equal(notes.text, '新增：比分牌动画\n修复：直播中切换机位偶尔黑屏')
    assert.equal(notes.wrap, 'pre-wrap')

    // The page records every status it shows, so a quick download cannot slip between two looks.
    await updater.evaluate(() => {
      window.__e2eStatuses = []
      const record = () => {
        const status = document.querySelector('[data-updater="status"]')
        const progress = document.querySelector('[data-updater="progress"]')
        if (status) window.__e2eStatuses.push(`${status.textContent.trim()}|${progress ? progress.textContent.trim() : ''}`)
      }
      new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true })
    })
    await updater.click('[data-updater="update-now"]')
    await waitFor('the download to finish', async () => (await text(updater, '[data-updater="status"]')) === '下载完成等待安装', 30000, 20)
    const seen = await updater.evaluate(() => window.__e2eStatuses)
    assert.ok(seen.some((entry) => entry.startsWith('下载中|')), `the download showed its progress: ${[...new Set(seen)].join(', ')}`)
    assert.match(await text(updater, '[data-updater="install-now"]'), /^重启应用完成安装\(1[45]s\)$/)
    assert.ok(host.linesMatching('[更新] 安装包下载完成，1048576 字节').length === 1)
    // "稍后安装" keeps the package and closes the window.
    await clickClosing(updater, '[data-updater="install-later"]')
    await waitFor('the update window to close', async () => !(await host.browser.pages()).includes(updater) || updater.isClosed())
  } finally {
    await host.stop()
  }
})

test('a package with a bad signature is refused and nothing is stored', async () => {
  updates.reset()
  updates.update({ signature: 'tampered-package' })
  const host = await startHost(display)
  try {
    const updater = await openUpdateWindow(host)
    await updater.waitForSelector('[data-updater="update-now"]')
    await updater.click('[data-updater="update-now"]')
    await waitFor('the failure', async () => (await text(updater, '[data-updater="error"]')) === '下载失败，请重试')
    assert.ok(await updater.$('[data-updater="update-now"]'), 'the download is offered again')
    await host.waitForLine(/^\[更新\] 下载失败: the package does not match its signature$/, 10000, host.stderr)
    // Nothing to install: the host answers null and stays.
    const answer = await updater.evaluate(() => window.__velko.invoke('quit_and_install_update'))
    assert.equal(answer, null)
    await host.waitForLine('[更新] quit_and_install_update 时缺少 Update 或安装包字节', 10000, host.stderr)
    assert.equal(host.child.exitCode, null)
  } finally {
    await host.stop()
  }
})

test('the installation reaches the installer and the host exits 0 with no child left', async () => {
  updates.reset()
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-installer-'))
  const report = path.join(scratch, 'report')
  const installer = path.join(scratch, 'installer.sh')
  fs.writeFileSync(installer, `#!/bin/sh\necho "$1" > '${report}.tmp'; mv '${report}.tmp' '${report}'\n`, { mode: 0o755 })
  const host = await startHost(display, { standins: true, env: { VELKO_TEST_INSTALLER: installer } })
  try {
    // A child of the host's own, which must be gone once the host has ended.
    await waitFor('the media server stand-in', () => processesIn(host.resourceDir).some(({ name }) => name === 'velko-server'), 30000)
    const updater = await openUpdateWindow(host)
    await updater.waitForSelector('[data-updater="update-now"]')
    await updater.click('[data-updater="update-now"]')
    await updater.waitForSelector('[data-updater="install-now"]', { timeout: 30000 })
    await clickClosing(updater, '[data-updater="install-now"]')
    const { code, signal } = await host.exited
    assert.deepEqual({ code, signal }, { code: 0, signal: null })
    await waitFor('the installer to run', () => fs.existsSync(report), 15000)
    const file = fs.readFileSync(report, 'utf8').trim()
    assert.match(file, /velko-update-.*\.deb$/)
    assert.ok(fs.readFileSync(file).subarray(0, 21).equals(Buffer.from('!<arch>\ndebian-binary')), 'the installer got the package')
    fs.rmSync(file, { force: true })
    await waitFor('no child process left', () => processesIn(host.resourceDir).length === 0, 10000)
  } finally {
    await host.stop()
    fs.rmSync(scratch, { recursive: true, force: true })
  }
})
