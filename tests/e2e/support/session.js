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

// The account as the pages hold it, from a sign-in reply.
function accountFrom(reply, { needRefresh = false } = {}) {
  return {
    token: reply.token,
    refreshToken: reply.refreshToken,
    user: reply.user,
    anchor: null,
    needRefresh,
    version: Math.floor(Date.now() / 1000),
  }
}

// A fresh sign-in minted by the stand-in (the in-process one of support/cloud.js) for the seeded or named
// user, stored in the host and relayed to every window; its tokens are the stand-in's own, so a refresh
// and a token expiry behave as after a real sign-in.
async function signIn(page, cloud, { phone } = {}) {
  const reply = await cloud.controls.get('mint-token')(phone ? { phone } : {})
  return signInThroughHost(page, { token: reply.token, refreshToken: reply.refreshToken, user: reply.user })
}

// Waits until the host's store holds the token.
const waitSignedIn = (page, token, timeoutMs = 20000) =>
  waitFor('the host to hold the sign-in', async () => {
    const held = await page.evaluate(() => window.__velko.invoke('get_account_info').then((a) => a && a.token, () => ''))
    return held === token
  }, timeoutMs)

module.exports = { seededUser, signInThroughHost, signIn, waitSignedIn, accountFrom, routeOf, waitForRoute }
