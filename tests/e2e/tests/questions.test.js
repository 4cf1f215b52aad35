// Questions asked for one account, in the real host with the stand-in cloud: A asks, signs out in the user
// centre before answering, and B signs in on the same computer. The question must be gone before B sees a
// window, and nothing of A's question is ever sent with B's token.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { execFileSync } = require('node:child_process')
const path = require('node:path')
const { repo, waitFor, startDisplay, startHost, pageFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { clickStill, clickText } = require('../support/clicks')
const session = require('../support/session')

// The second account, B, with a phone of its own.
const secondUser = { id: 1002, phone: '13900139000', password: '', nickname: '第二主播', avatar: '', gender: 0, groupId: 0, status: 1 }

const textOf = (page) => page.evaluate(() => document.body.innerText)
const waitForText = (page, text, timeoutMs = 30000) =>
  waitFor(`"${text}" on screen`, async () => (await textOf(page)).includes(text), timeoutMs)
// A question the kit still draws, fading or not, counts as there: only its removal counts as gone.
const waitUntilGone = (page, text, timeoutMs = 10000) =>
  waitFor(`"${text}" gone`, async () => !(await page.evaluate((t) => document.body.textContent.includes(t), text)), timeoutMs)

describe('questions end with the account they were asked for', () => {
  let display
  let cloud
  let host
  let main
  let port

  before(async () => {
    cloud = await startCloud()
    cloud.state.auth.users.push({ ...secondUser })
    display = await startDisplay()
    host = await startHost(display, { standins: true, env: { TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
    port = line.match(/(\d+)$/)[1]
  })

  after(async () => {
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  const requestsSince = (index) => cloud.requests.slice(index)

  // Signs an account in and waits for its hall: A without a phone, B with B's.
  async function signInAs(user) {
    const signedIn = await session.signIn(main, cloud, user ? { phone: user.phone } : {})
    await session.waitForRoute(main, '/', 60000)
    await waitForText(main, user ? user.nickname : '测试主播', 60000)
    return signedIn
  }

  async function openUserCenter() {
    await clickStill(main, await main.waitForSelector('[data-test="user-card"]', { visible: true }), 'the user card')
    const center = await pageFor(host, 'user-center', 60000)
    await waitForText(center, '用户中心')
    return center
  }

  // " 退出登录 " in the user centre, then "退出" in its question; the main window signs out.
  async function signOutFrom(center) {
    await clickText(center, '[data-test="uc-logout"]', '退出登录')
    await waitForText(center, '退出登录会先关闭导播台')
    await clickText(center, '.t-dialog__footer button', '退出')
    await session.waitForRoute(main, '/login', 60000)
  }

  test("the assistants' delete question is gone when its account signs out, and the next account sends nothing of it", async () => {
    // B has an assistant of its own under the id A's question names.
    cloud.state.assistant.links['1002'] = [{ id: 1, uid: '880001', nickname: '助理小王', avatar: '', remark: '', remoteCpPermission: 0 }]
    await signInAs(null)
    execFileSync('node', [path.join(repo, 'tools/open-plugin.js'), 'assistant', '--port', port])
    const assistants = await pageFor(host, 'assistant', 60000)
    const menu = await assistants.waitForSelector('[data-test="assistant-card"][data-uid="880002"] [data-test="assistant-menu"]', { visible: true, timeout: 30000 })
    await menu.hover()
    await clickText(assistants, '.t-dropdown__item', '删除')
    await waitForText(assistants, '确认删除助理「 机位老李 」吗？')
    const asked = cloud.requests.length

    await signOutFrom(await openUserCenter())
    const b = await signInAs(secondUser)
    // The window is back on its page with B's list: everything it was going to show for B is there.
    await session.waitForRoute(assistants, '/plugin/assistant', 60000)
    await assistants.waitForSelector('[data-test="assistant-card"][data-uid="880001"]', { visible: true, timeout: 30000 })
    await waitUntilGone(assistants, '确认删除助理')
    assert.deepEqual(
      requestsSince(asked).filter((r) => r.method === 'DELETE').map((r) => `${r.path} ${r.headers.authorization}`),
      [],
    )
    assert.equal(cloud.state.assistant.links['1002'].length, 1)
    assert.ok(requestsSince(asked).some((r) => r.headers.authorization === `Bearer ${b.token}`), "B's own reads were sent")
    await signOutFrom(await openUserCenter())
  })

  test('the hall\'s question to force a running live view out is gone when its account signs out, and never forces out the next account\'s', async () => {
    await signInAs(null)
    const center = await openUserCenter()
    await cloud.control('next-live-auth', { code: 1002, message: '检测到正在运行的直播界面' })
    await clickStill(main, await main.waitForSelector('[data-test="menu-openLive"]', { visible: true }), 'the start button')
    // The dialog is known by its "强制退出" button.
    await waitFor('the question', () => main.evaluate(() => [...document.querySelectorAll('.t-dialog__footer button')].some((b) => b.textContent.trim() === '强制退出')), 30000)
    const asked = cloud.requests.length

    await signOutFrom(center)
    await waitUntilGone(main, '强制退出')
    await signInAs(secondUser)
    assert.equal(await main.evaluate(() => document.body.textContent.includes('强制退出')), false)
    assert.deepEqual(requestsSince(asked).filter((r) => r.path === '/user/creator/forcetoexitview').map((r) => r.headers.authorization), [])
  })
})
