// Signs a test in without the sign-in page: the stand-in mints a fresh sign-in for the seeded (or named)
// user, the host stores it and every open window adopts it, as after a real sign-in.
'use strict'

const { waitFor } = require('./host')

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

// cloud: the in-process stand-in from support/cloud.js; page: any application page of the host.
async function signIn(page, cloud, { phone } = {}) {
  const reply = await cloud.controls.get('mint-token')(phone ? { phone } : {})
  const info = accountFrom(reply)
  const stored = await page.evaluate((i) => window.__velko.invoke('set_account_info', { info: i }).then(() => true, (e) => String(e)), info)
  if (stored !== true) throw new Error(`set_account_info failed: ${stored}`)
  await page.evaluate((i) => window.__velko.emit('set-account-info', i), info)
  return info
}

// Waits until the page's own store holds the token (it reads it from the host at start or from the relay).
async function waitSignedIn(page, token, timeoutMs = 20000) {
  await waitFor('the page to hold the sign-in', async () => {
    const held = await page.evaluate(() => window.__velko.invoke('get_account_info').then((a) => a && a.token, () => ''))
    return held === token
  }, timeoutMs)
}

module.exports = { signIn, waitSignedIn, accountFrom }
