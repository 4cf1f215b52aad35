// Signing a running host in or out without the sign-in form, for tests whose subject comes after it:
// the account goes into the host's store and every window is told, as a sign-in in another window would.
'use strict'

const { waitFor } = require('./host')

const seededUser = { id: 1001, nickname: '测试主播', avatar: '', phone: '13800138000', gender: 1, groupId: 0, status: 1 }

async function signInThroughHost(page, { token = 'seed-token-1001', refreshToken = 'seed-refresh-1001', user = seededUser } = {}) {
  const info = { token, refreshToken, user, anchor: null, needRefresh: false, version: Math.floor(Date.now() / 1000) + 1 }
  await page.evaluate(async (account) => {
    await window.__velko.invoke('set_account_info', { info: account })
    await window.__velko.emit('set-account-info', account)
  }, info)
  return info
}

// The hash route a window's page shows.
const routeOf = (page) => page.evaluate(() => window.location.hash.replace(/^#/, '') || '/')

const waitForRoute = (page, route, timeoutMs = 20000) =>
  waitFor(`route ${route}`, async () => (await routeOf(page)) === route, timeoutMs, 50)

// Whether the host carries the HTTP client that cloud calls travel through; without it every cloud call of
// a page fails, so suites about cloud-backed pages skip.
const hostHasHttpClient = (page) =>
  page.evaluate(() =>
    typeof window.__velko.shell === 'function'
      ? window.__velko.shell('http.fetch_cancel', { id: 0 }).then(() => true, () => false)
      : false,
  )

module.exports = { seededUser, signInThroughHost, routeOf, waitForRoute, hostHasHttpClient }
