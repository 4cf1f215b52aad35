// Windows a page asks for: tool windows shown once their page is ready and re-used with a new route,
// refused external URLs, external pages closing themselves, the sign-in window's exit rule, the commands on
// the calling window and the relays of events between windows.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const http = require('node:http')
const { sleep, waitFor, startDisplay, startHost, pageFor, hubSocket } = require('../support/host')
const { invoke, emit, record, recorded, awaitRecorded, windowsTitled, mapState, netWmState, frameRect } = require('../support/pages')
const { signInThroughHost, waitForRoute } = require('../support/session')

const lineIndex = (host, text) => host.stdout.findIndex(({ line }) => line === text)

// A display and a host for one group of tests, the main page recording the window service's answers.
async function startWithMain() {
  const display = await startDisplay()
  let host
  try {
    host = await startHost(display)
    const main = await pageFor(host, 'main')
    await record(main, 'create-window-result')
    return { display, host, main }
  } catch (error) {
    await stopAll(display, host)
    throw error
  }
}

async function stopAll(display, host) {
  if (host) await host.stop()
  if (display) await display.stop()
}

describe('tool windows', () => {
  let display
  let host
  let main
  let tool  // the page of window "a"

  // The answers for one label, in the order they came.
  const answersFor = async (name) => (await recorded(main, 'create-window-result')).filter((answer) => answer.name === name)

  before(async () => {
    ;({ display, host, main } = await startWithMain())
  })

  after(() => stopAll(display, host))

  test('a requested window stays hidden until its page is ready, then a second request switches its route in place', async () => {
    await emit(main, 'request-create-window', { name: 'a', route: '/help', title: 'e2e-a' })
    await waitFor('the answer for a', async () => (await answersFor('a')).length === 1)
    assert.deepEqual(await answersFor('a'), [{ name: 'a', ok: true }])

    // The host shows a window on "window-ready" only when it was hidden, and says so.
    await host.waitForLine('[窗口] window-ready: 显示 a')
    assert.ok(lineIndex(host, '[窗口] 已创建: a') < lineIndex(host, '[窗口] window-ready: 显示 a'))
    const [id] = await waitFor('window a on screen', () => {
      const found = windowsTitled(display, 'e2e-a', { visible: true })
      return found.length ? found : null
    })
    assert.equal(mapState(display, id), 'IsViewable')

    tool = await pageFor(host, 'a')
    assert.deepEqual(await tool.evaluate(() => [location.hash, innerWidth, innerHeight]), ['#/help', 980, 650])
    await tool.evaluate(() => {
      window.__e2eMarker = 'kept'
    })

    // Minimized first: the second request restores it as well.
    assert.deepEqual(await invoke(main, 'minimized_window', { name: 'a' }), { ok: null })
    await waitFor('window a minimized', () => mapState(display, id) !== 'IsViewable', 10000)

    await emit(main, 'request-create-window', { name: 'a', route: '/other', title: 'ignored', width: 300 })
    await waitFor('the second answer for a', async () => (await answersFor('a')).length === 2)
    assert.deepEqual((await answersFor('a'))[1], { name: 'a', ok: true })
    await host.waitForLine('[窗口] a 已存在，显示并聚焦')
    await waitFor('the new route', () => tool.evaluate(() => location.hash === '#/other'), 10000)
    assert.equal(await tool.evaluate(() => window.__e2eMarker), 'kept', 'the page was not reloaded')
    await waitFor('window a restored', () => mapState(display, id) === 'IsViewable', 10000)
    // The other keys do not touch an existing window.
    assert.deepEqual(windowsTitled(display, 'e2e-a'), [id])
    assert.deepEqual(await tool.evaluate(() => innerWidth), 980)
  })

  // Setting the hash a page already shows raises nothing: a request for the route a window shows (the same
  // material asked for again) reaches its page as "velko:route-repeated" instead, without a reload.
  test('a request for the route a window already shows is told to its page; another route is not', async () => {
    await emit(main, 'request-create-window', { name: 'rr', route: '/help', title: 'e2e-rr' })
    await host.waitForLine('[窗口] window-ready: 显示 rr')
    const page = await pageFor(host, 'rr')
    await page.evaluate(() => {
      window.__e2eMarker = 'kept'
      window.__e2eRepeated = []
      window.addEventListener('velko:route-repeated', (event) => window.__e2eRepeated.push(event.detail))
    })
    const repeated = () => page.evaluate(() => window.__e2eRepeated)

    await emit(main, 'request-create-window', { name: 'rr', route: '/help' })
    await waitFor('the repeat told', async () => (await repeated()).length === 1, 10000)
    assert.deepEqual(await repeated(), ['/help'])
    assert.equal(await page.evaluate(() => location.hash), '#/help')

    await emit(main, 'request-create-window', { name: 'rr', route: '/other' })
    await waitFor('the new route', () => page.evaluate(() => location.hash === '#/other'), 10000)
    // Told in the same script that set the hash: nothing more can come for this request.
    assert.deepEqual(await repeated(), ['/help'])
    await emit(main, 'request-create-window', { name: 'rr', route: '/other' })
    await waitFor('the second repeat told', async () => (await repeated()).length === 2, 10000)
    assert.deepEqual(await repeated(), ['/help', '/other'])
    assert.equal(await page.evaluate(() => window.__e2eMarker), 'kept', 'the page was not reloaded')
    assert.deepEqual(await invoke(main, 'close_window', { name: 'rr' }), { ok: null })
  })

  test('a window nobody can see rests: hidden or minimised, its page is marked and its animations pause', async () => {
    const resting = (page) => page.evaluate(() => document.documentElement.hasAttribute('data-velko-resting'))
    const glowState = () => main.evaluate(() => {
      const glow = document.querySelector('.login-box__glow')
      return glow ? glow.getAnimations()[0].playState : null
    })
    await waitFor('the sign-in glow running', async () => (await glowState()) === 'running', 30000)
    assert.equal(await resting(main), false)
    assert.deepEqual(await invoke(main, 'hide_main_window', {}), { ok: null })
    await waitFor('the hidden main window marked', () => resting(main), 10000)
    assert.equal(await glowState(), 'paused')
    assert.deepEqual(await invoke(main, 'show_main_window', {}), { ok: null })
    await waitFor('the shown main window unmarked', async () => !(await resting(main)), 10000)
    assert.equal(await glowState(), 'running')

    await emit(main, 'request-create-window', { name: 'r', route: '/help', title: 'e2e-r' })
    await host.waitForLine('[窗口] window-ready: 显示 r')
    const page = await pageFor(host, 'r')
    await waitFor('the shown window unmarked', async () => !(await resting(page)), 10000)
    assert.deepEqual(await invoke(main, 'minimized_window', { name: 'r' }), { ok: null })
    await waitFor('the minimised window marked', () => resting(page), 10000)
    await emit(main, 'request-create-window', { name: 'r' })
    await waitFor('the restored window unmarked', async () => !(await resting(page)), 10000)
    assert.deepEqual(await invoke(main, 'close_window', { name: 'r' }), { ok: null })
  })

  test('a url that is not an absolute web address gets the failure answer and no window; an unreadable request none', async () => {
    const cases = [
      ['bad-file', 'file:///etc/passwd'],
      ['bad-text', 'not a url'],
      ['bad-host', 'http://'],
    ]
    await emit(main, 'request-create-window', { name: 'bad-modal', modal: 'yes' })
    for (const [name, url] of cases) await emit(main, 'request-create-window', { name, url })
    for (const [name, url] of cases) {
      const [answer] = await waitFor(`the answer for ${name}`, async () => {
        const answers = await answersFor(name)
        return answers.length ? answers : null
      })
      assert.deepEqual(Object.keys(answer), ['error', 'name', 'ok'])
      assert.deepEqual({ ...answer, error: undefined }, { error: undefined, name, ok: false })
      assert.ok(answer.error.startsWith(`非法外部 URL ${url}: `) && answer.error.length > `非法外部 URL ${url}: `.length, answer.error)
      assert.ok(host.stderr.some(({ line }) => line === `[窗口] 创建失败: ${answer.error}`), answer.error)
      assert.equal(lineIndex(host, `[窗口] 开始 build: ${name}`), -1)
    }
    await waitFor('the unreadable request\'s line', () => host.stderr.some(({ line }) => line.startsWith('[窗口] 无法解析 create-window 事件: ')))
    assert.deepEqual(await answersFor('bad-modal'), [])
  })

  test('an external page has no bridge; about:blank with a query keeps its window, about:blank closes it', async () => {
    const server = http.createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html' })
      response.end('<!doctype html><title>external</title><p>external page</p>')
    })
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
    const url = `http://127.0.0.1:${server.address().port}/page`
    try {
      await emit(main, 'request-create-window', { name: 'ext', url, title: 'e2e-ext' })
      await waitFor('the answer for ext', async () => (await answersFor('ext')).length === 1)
      assert.deepEqual(await answersFor('ext'), [{ name: 'ext', ok: true }])
      const external = await waitFor('the external page', async () => (await host.browser.pages()).find((page) => page.url() === url), 20000, 100)
      assert.equal(await external.evaluate(() => typeof window.__velko), 'undefined')
      // External pages are shown at once: they cannot raise "window-ready".
      const [id] = await waitFor('the external window on screen', () => {
        const found = windowsTitled(display, 'e2e-ext', { visible: true })
        return found.length ? found : null
      })

      await external.evaluate(() => {
        location.href = 'about:blank?stay'
      })
      await waitFor('the page at about:blank?stay', async () => (await host.browser.pages()).some((page) => page.url() === 'about:blank?stay'), 10000)
      assert.equal(mapState(display, id), 'IsViewable')
      assert.ok(!host.stdout.some(({ line }) => line.includes('外部页面调用 window.close()')))

      const blank = (await host.browser.pages()).find((page) => page.url() === 'about:blank?stay')
      await blank.evaluate(() => {
        location.href = 'about:blank'
      })
      await host.waitForLine('[窗口] ext 外部页面调用 window.close(), 关闭窗口', 10000)
      await waitFor('the external window to close', () => windowsTitled(display, 'e2e-ext').length === 0, 10000)
      assert.equal(host.child.exitCode, null)
    } finally {
      server.close()
    }
  })

  test('always-on-top toggles on and off as the window manager sees it', async () => {
    const [id] = windowsTitled(display, 'e2e-a')
    assert.doesNotMatch(netWmState(display, id), /_NET_WM_STATE_ABOVE/)
    assert.deepEqual(await invoke(tool, 'get_current_window_is_always_on_top'), { ok: false })
    assert.deepEqual(await invoke(tool, 'toggle_always_on_top'), { ok: true })
    await waitFor('_NET_WM_STATE_ABOVE set', () => /_NET_WM_STATE_ABOVE/.test(netWmState(display, id)), 10000)
    assert.deepEqual(await invoke(tool, 'get_current_window_is_always_on_top'), { ok: true })
    assert.deepEqual(await invoke(tool, 'toggle_always_on_top'), { ok: false })
    await waitFor('_NET_WM_STATE_ABOVE cleared', () => !/_NET_WM_STATE_ABOVE/.test(netWmState(display, id)), 10000)
    assert.deepEqual(await invoke(tool, 'get_current_window_is_always_on_top'), { ok: false })
  })

  test('the calling window is the one sized and named', async () => {
    assert.deepEqual(await invoke(main, 'get_current_window_name'), { ok: 'main' })
    assert.deepEqual(await invoke(tool, 'get_current_window_name'), { ok: 'a' })
    // The main window's size is whatever its page chose (sign-in shrinks it); sizing "a" leaves it alone.
    const mainSize = await main.evaluate(() => [innerWidth, innerHeight])
    assert.deepEqual(await invoke(tool, 'set_window_size', { width: 1280, height: 720 }), { ok: null })
    await waitFor('the new inner size', () => tool.evaluate(() => innerWidth === 1280 && innerHeight === 720), 10000)
    assert.deepEqual(await main.evaluate(() => [innerWidth, innerHeight]), mainSize)

    // Frameless, so the centred window's own corner is the frame's.
    const [id] = windowsTitled(display, 'e2e-a')
    assert.deepEqual(await invoke(tool, 'center_window'), { ok: null })
    await waitFor('the centred window', () => {
      const { left, top } = frameRect(display, id)
      return left === (1920 - 1280) / 2 && top === (1080 - 720) / 2
    }, 10000)
  })

  test('fullscreen toggles from the window itself and by label', async () => {
    const [id] = windowsTitled(display, 'e2e-a')
    const fullscreen = () => /_NET_WM_STATE_FULLSCREEN/.test(netWmState(display, id))
    assert.deepEqual(await invoke(tool, 'get_current_window_is_fullscreen'), { ok: false })
    assert.deepEqual(await invoke(tool, 'toggle_current_window_is_fullscreen'), { ok: true })
    await waitFor('the whole screen', async () => fullscreen() && (await tool.evaluate(() => innerWidth === 1920 && innerHeight === 1080)), 10000)
    assert.deepEqual(await invoke(tool, 'get_current_window_is_fullscreen'), { ok: true })
    assert.deepEqual(await invoke(main, 'switch_window_fullscreen', { name: 'a' }), { ok: null })
    await waitFor('the window size again', async () => !fullscreen() && (await tool.evaluate(() => innerWidth === 1280 && innerHeight === 720)), 10000)
    assert.deepEqual(await invoke(tool, 'get_current_window_is_fullscreen'), { ok: false })
  })

  test('a new window takes its size and stacking from the request, is centred, and close_window closes it', async () => {
    // A route without the sign-in guard: signed out, a guarded route shows sign-in, which sizes its window.
    await emit(main, 'request-create-window', { name: 'b', route: '/help', title: 'e2e-b', width: 500, height: 400, alwaysOnTop: true })
    await waitFor('the answer for b', async () => (await answersFor('b')).length === 1)
    assert.deepEqual(await answersFor('b'), [{ name: 'b', ok: true }])
    const other = await pageFor(host, 'b')
    assert.deepEqual(await other.evaluate(() => [innerWidth, innerHeight]), [500, 400])
    const [id] = await waitFor('window b on screen', () => {
      const found = windowsTitled(display, 'e2e-b', { visible: true })
      return found.length ? found : null
    })
    assert.match(netWmState(display, id), /_NET_WM_STATE_ABOVE/)
    assert.deepEqual(await invoke(other, 'get_current_window_is_always_on_top'), { ok: true })
    const { left, top } = frameRect(display, id)
    assert.deepEqual([left, top], [(1920 - 500) / 2, (1080 - 400) / 2])

    assert.deepEqual(await invoke(main, 'close_window', { name: 'b' }), { ok: null })
    await waitFor('window b to close', () => windowsTitled(display, 'e2e-b').length === 0, 10000)
    assert.deepEqual(await invoke(main, 'close_window', { name: 'b' }), { ok: null })
    assert.equal(host.child.exitCode, null)
  })

  test('relayed events reach every window, or only the named one', async () => {
    for (const page of [main, tool]) {
      await record(page, 'user-logout')
      await record(page, 'e2e-for-a')
    }
    assert.deepEqual(await invoke(main, 'emit_to_all_renderer', { channel: '', data: 1 }), { ok: null })
    assert.deepEqual(await invoke(main, 'emit_to_all_renderer', { channel: 'user-logout' }), { ok: null })
    await waitFor('user-logout in window a', async () => (await recorded(tool, 'user-logout')).length === 1)
    await waitFor('user-logout in the main window', async () => (await recorded(main, 'user-logout')).length === 1)
    assert.deepEqual(await recorded(tool, 'user-logout'), [null])
    assert.deepEqual(await recorded(main, 'user-logout'), [null])

    const to = (windowName, data) => invoke(main, 'emit_to_renderer_by_name', { channel: 'e2e-for-a', windowName, data })
    assert.deepEqual(await to('no-such-window', 0), { ok: null })
    assert.deepEqual(await to('a', { n: 1 }), { ok: null })
    await awaitRecorded(tool, 'e2e-for-a', () => true)
    // Give a stray delivery to the main window the same chance to arrive.
    await main.evaluate(() => window.__velko.emit('e2e-settle', null))
    await sleep(300)
    assert.deepEqual(await recorded(tool, 'e2e-for-a'), [{ n: 1 }])
    assert.deepEqual(await recorded(main, 'e2e-for-a'), [])
  })

  test('an event is run only in the pages that listen for it', async () => {
    // What the host runs in a page shows in its engine as a parsed script of the event's size.
    const session = await tool.target().createCDPSession()
    const parsed = []
    session.on('Debugger.scriptParsed', (script) => parsed.push(script.length))
    await session.send('Debugger.enable')
    parsed.length = 0  // enabling reports the scripts the page already has (its bundle among them)
    const bulky = { text: 'x'.repeat(200_000) }
    const bulkyParsed = () => parsed.filter((length) => length > 200_000 && length < 200_200).length
    try {
      await record(main, 'e2e-bulky')
      await record(main, 'e2e-settle')
      await record(tool, 'e2e-settle')
      await main.evaluate((payload) => window.__velko.emit('e2e-bulky', payload), bulky)
      // Deliveries to one page keep their order: once the next event is in, the bulky one was run or skipped.
      await main.evaluate(() => window.__velko.emit('e2e-settle', 1))
      await awaitRecorded(tool, 'e2e-settle', (n) => n === 1)
      await awaitRecorded(main, 'e2e-bulky', () => true)
      assert.equal(bulkyParsed(), 0)

      await record(tool, 'e2e-bulky')
      await main.evaluate((payload) => window.__velko.emit('e2e-bulky', payload), bulky)
      await awaitRecorded(tool, 'e2e-bulky', (payload) => payload.text.length === 200_000)
      assert.equal(bulkyParsed(), 1)
    } finally {
      await session.detach()
    }
  })
})

describe('the sign-in window', () => {
  let display
  let host
  let main

  before(async () => {
    ;({ display, host, main } = await startWithMain())
  })

  after(() => stopAll(display, host))

  const openLogin = async (count) => {
    await emit(main, 'request-create-window', { name: 'login', route: '/login' })
    await waitFor('the answer for login', async () => (await recorded(main, 'create-window-result')).length === count)
    assert.deepEqual((await recorded(main, 'create-window-result'))[count - 1], { name: 'login', ok: true })
    return pageFor(host, 'login')
  }

  const pageGone = (page) => waitFor('the login page to go', async () => !(await host.browser.pages()).includes(page), 10000)

  test('closing it while signed in keeps the application running', async () => {
    const info = { token: 'e2e-token', user: { nickname: 'e2e' }, version: 1 }
    assert.deepEqual(await invoke(main, 'set_account_info', { info }), { ok: null })
    const login = await openLogin(1)
    assert.deepEqual(await invoke(main, 'close_window', { name: 'login' }), { ok: null })
    await pageGone(login)
    assert.deepEqual(await invoke(main, 'get_current_window_name'), { ok: 'main' })
    await sleep(500)
    assert.equal(host.child.exitCode, null)
    assert.ok(!host.stdout.some(({ line }) => line === '[窗口] 未登录时关闭登录窗口，退出应用'))
  })

  test('closing it while signed out ends the process with 0', async () => {
    assert.deepEqual(await invoke(main, 'user_logout'), { ok: null })
    await openLogin(2)
    // The process may end before the answer comes back.
    invoke(main, 'close_window', { name: 'login' }).catch(() => null)
    const { code, signal } = await Promise.race([host.exited, sleep(20000).then(() => ({ code: 'still running' }))])
    assert.deepEqual({ code, signal }, { code: 0, signal: null })
    assert.ok(host.stdout.some(({ line }) => line === '[窗口] 未登录时关闭登录窗口，退出应用'))
  })
})

// Kills the page's renderer; the call itself never comes back.
const crash = async (page) => {
  const session = await page.target().createCDPSession()
  session.send('Page.crash').catch(() => null)
}

// The host's lines for each reload of a window's page after its renderer died.
const reloadLinesOf = (host, label) =>
  host.linesMatching(new RegExp(`^\\[窗口\\] ${label} 的页面进程.*，重新加载页面$`), host.stderr)

// A page's renderer can die under it (a crash, an out-of-memory kill; DevTools' "Page.crash" does the same):
// the window must not stay blank for good.
describe('a window whose page process dies', () => {
  let display
  let host
  let main

  before(async () => {
    ;({ display, host, main } = await startWithMain())
  })

  after(() => stopAll(display, host))

  const reloadLines = (label) => reloadLinesOf(host, label)

  // The window's page once it answers again after its reload: a page of the dead renderer never does.
  const reloaded = (label) =>
    waitFor(`window ${label} reloaded`, async () => {
      const page = await pageFor(host, label, 5000).catch(() => null)
      if (!page) return null
      const fresh = await page.evaluate(() => window.__e2eMarker === undefined && document.body.innerText.trim().length > 0)
      return fresh ? page : null
    }, 90000, 200)

  test('is loaded again at the route it showed, each window on its own, with one line each time', async () => {
    await emit(main, 'request-create-window', { name: 'c', route: '/help', title: 'e2e-c' })
    await host.waitForLine('[窗口] window-ready: 显示 c')
    let tool = await pageFor(host, 'c')
    const mainHash = await main.evaluate(() => location.hash)
    for (const page of [main, tool]) await page.evaluate(() => (window.__e2eMarker = 'before the crash'))

    await crash(main)
    await waitFor('the reload line for main', () => reloadLines('main').length === 1, 60000)
    main = await reloaded('main')
    assert.equal(await main.evaluate(() => location.hash), mainHash)
    assert.equal(await tool.evaluate(() => window.__e2eMarker), 'before the crash', 'the other window keeps its page')
    assert.deepEqual(await invoke(main, 'get_current_window_name'), { ok: 'main' })

    await crash(tool)
    await waitFor('the reload line for c', () => reloadLines('c').length === 1, 60000)
    tool = await reloaded('c')
    assert.equal(await tool.evaluate(() => location.hash), '#/help')
    assert.equal(reloadLines('main').length, 1)
    assert.equal(host.child.exitCode, null)
  })
})

// A page that kills its renderer at every load: after the reloads a minute allows, the host stops reloading
// it and shows in its place what happened and what the user can do; showing or opening the window again,
// or the notice's own button, loads the page again.
describe('a window whose page keeps dying', () => {
  let display
  let host
  let main
  let hub

  before(async () => {
    ;({ display, host, main } = await startWithMain())
    hub = await hubSocket(host)
    hub.send(JSON.stringify({ type: 'hello', client: 'e2e-console' }))
  })

  after(async () => {
    hub?.close()
    await stopAll(display, host)
  })

  const reloadLines = (label) => reloadLinesOf(host, label)
  const givenUpLines = (label) =>
    host.linesMatching(new RegExp(`^\\[窗口\\] ${label} 的页面进程.*；一分钟内已重新加载 3 次，不再重新加载$`), host.stderr)
  const noticeLines = (label) => host.linesMatching(`[窗口] ${label} 显示页面无法显示的提示`)

  // Kills the window's page, each time once it is back, until the host gives up on it.
  async function crashUntilGivenUp(label) {
    const before = givenUpLines(label).length
    for (let round = 0; round < 10; round++) {
      const page = await pageFor(host, label, 90000)
      const reloads = reloadLines(label).length
      await crash(page)
      await waitFor(`window ${label} reloaded or given up`,
        () => reloadLines(label).length > reloads || givenUpLines(label).length > before, 60000)
      if (givenUpLines(label).length > before) return
    }
    throw new Error(`the host never gave up on window ${label}`)
  }

  // The host's notice, once shown for the count-th time in the window.
  async function notice(label, count) {
    await waitFor(`the notice in ${label}`, () => noticeLines(label).length === count, 60000)
    return waitFor(`the notice's page in ${label}`, async () => {
      for (const page of await host.browser.pages()) {
        const shown = await page.evaluate(() => Boolean(document.querySelector('[data-page-given-up]'))).catch(() => false)
        if (shown) return page
      }
      return null
    }, 30000, 100)
  }

  const said = (page) => page.evaluate(() => ({
    heading: document.querySelector('h1').textContent,
    text: document.body.innerText,
    actions: Array.from(document.querySelectorAll('[data-action]'), (a) => [a.dataset.action, a.textContent]),
    background: getComputedStyle(document.body).backgroundColor,
  }))

  test('the main window: a notice in the pages\' language in place of the page; its button and showing the window reload it', async () => {
    // A tool window whose page lives on: the notice speaks the language the pages show.
    await emit(main, 'request-create-window', { name: 'c', route: '/help', title: 'e2e-c' })
    await host.waitForLine('[窗口] window-ready: 显示 c')
    const tool = await pageFor(host, 'c')
    const route = await main.evaluate(() => location.hash)

    await crashUntilGivenUp('main')
    assert.equal(reloadLines('main').length, 3)
    let shown = await notice('main', 1)
    const first = await said(shown)
    assert.equal(first.heading, '页面无法显示')
    assert.match(first.text, /一分钟内已重新加载 3 次/)
    assert.deepEqual(first.actions, [['reload', '重新加载'], ['close', '关闭窗口']])
    assert.equal(first.background, 'rgb(32, 33, 35)')

    // The notice's page goes as the reload begins, sometimes before the click's last event reaches it.
    await shown.click('[data-action="reload"]').catch(() => null)
    main = await pageFor(host, 'main', 90000)
    await waitFor('the route it showed', async () => (await main.evaluate(() => location.hash)) === route, 30000)

    // Dying again within the minute: told at once, not reloaded on its own.
    const reloads = reloadLines('main').length
    await crash(main)
    shown = await notice('main', 2)
    assert.equal(reloadLines('main').length, reloads)
    assert.deepEqual(await invoke(tool, 'show_main_window', {}), { ok: null })
    main = await pageFor(host, 'main', 90000)
    await waitFor('the route it showed', async () => (await main.evaluate(() => location.hash)) === route, 30000)
    assert.equal(host.child.exitCode, null)
    assert.deepEqual(await invoke(main, 'close_window', { name: 'c' }), { ok: null })
  })

  test('a tool window: a new "plugin:open" reloads its page at its route, and the notice\'s close button closes it', async () => {
    // Signed in, the window stays on its own route; signed out it would move on to the sign-in page, and a
    // crash on the way there would reload it at either.
    await signInThroughHost(main)
    const open = () => hub.send(JSON.stringify({ type: 'plugin:open', pluginId: 'assistant', params: null }))
    open()
    let assistant = await pageFor(host, 'assistant', 90000)
    const route = '#/plugin/assistant'
    await waitForRoute(assistant, route.slice(1), 60000)

    await crashUntilGivenUp('assistant')
    let shown = await notice('assistant', 1)
    assert.deepEqual((await said(shown)).actions, [['reload', '重新加载'], ['close', '关闭窗口']])
    open()
    // Asked for again each time: the page first found may still be replaced while the window comes back.
    assistant = await waitFor(`its page at ${route}`, async () => {
      const page = await pageFor(host, 'assistant', 10000)
      return (await page.evaluate(() => location.hash)) === route ? page : null
    }, 90000)

    await crash(assistant)
    shown = await notice('assistant', 2)
    await shown.click('[data-action="close"]').catch(() => null)
    await waitFor('the window closed', async () => !(await host.browser.pages()).includes(shown), 30000)
    assert.deepEqual(await invoke(main, 'get_current_window_name'), { ok: 'main' })
  })

  test('with no other page alive, the main window\'s notice still speaks the language the pages showed', async () => {
    // The launch window's page is the last other one; the host runs without a language of its own (no LANG).
    assert.deepEqual(await invoke(main, 'close_window', { name: 'launch' }), { ok: null })
    const before = noticeLines('main').length
    await crashUntilGivenUp('main')
    const shown = await notice('main', before + 1)
    assert.equal((await said(shown)).heading, '页面无法显示')
    // The notice's page goes as the reload begins, sometimes before the click's last event reaches it.
    await shown.click('[data-action="reload"]').catch(() => null)
    main = await pageFor(host, 'main', 90000)
  })
})
