// The host starts: its two start windows, setup's log lines, the bridge and the dispatcher's answers, the
// hand-over from the launch window to the main window, and the exit paths.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const http = require('node:http')
const path = require('node:path')
const { spawn } = require('node:child_process')
const os = require('node:os')
const { onScreen, unexpectedFallback, failingConfigBinary, sleep, waitFor, startDisplay, startHost, pageFor, xWindows, isMainWindow } = require('../support/host')
const { watchHandledPresses, handledPresses } = require('../support/pages')

const invoke = (page, command, args) =>
  page.evaluate((c, a) => window.__velko.invoke(c, a).then((value) => ({ ok: value }), (error) => ({ error })), command, args)

const rootWindow = (display) => display.run('xwininfo', ['-root']).match(/Window id: (0x[0-9a-f]+)/)[1]
const managed = (display) => display.run('wmctrl', ['-l']).split('\n').filter(Boolean).map((line) => line.split(/\s+/)[0])
const sameId = (a, b) => parseInt(a, 16) === parseInt(b, 16)

const animationFrames = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve) => {
        let count = 0
        const start = performance.now()
        const tick = () => (performance.now() - start < 1500 ? (count++, requestAnimationFrame(tick)) : resolve(count))
        requestAnimationFrame(tick)
      }),
  )

// Presses on the launch page and moves the held pointer; resolves once the window has followed it and
// stays where the drag left it.
async function dragLaunchWindow(display, host) {
  const launch = await pageFor(host, 'launch')
  await watchHandledPresses(launch)
  const before = await waitFor('the launch window', () => xWindows(display).find((w) => w.width === 800 && onScreen(w)))
  // Not the screen's centre, where the pointer starts: a move must really happen.
  const x = before.x + 300
  const y = before.y + 300
  // The move starts where the pointer is when the host asks the window manager for it; on a busy
  // machine that can be a few steps into the drag, so the window follows by up to the pointer's travel.
  const moved = (w) => w && w.x > before.x && w.y > before.y && w.x - before.x <= 120 && w.y - before.y <= 60
  display.run('xdotool', ['mousemove', String(x), String(y)])
  display.run('xdotool', ['mousedown', '1'])
  try {
    // The hand moves once the host has begun the move, as one that holds the button a moment does.
    await waitFor('the press handled by the host', async () => (await handledPresses(launch)) === 1)
    for (let step = 1; step <= 10; step++) {
      display.run('xdotool', ['mousemove', String(x + step * 12), String(y + step * 6)])
    }
    // The window manager may also take its grab after the last step: like a user whose window lags, the
    // hand stirs by a pixel and comes back, so motion reaches the grab once it exists.
    await waitFor('the window to follow the held pointer', () => {
      if (moved(xWindows(display).find((w) => w.width === 800))) return true
      display.run('xdotool', ['mousemove', String(x + 119), String(y + 60)])
      display.run('xdotool', ['mousemove', String(x + 120), String(y + 60)])
      return false
    }, 10000).catch((error) => {
      throw new Error(`${error.message}: ${JSON.stringify({ before, now: xWindows(display).filter((w) => w.width === 800) })}`)
    })
  } finally {
    display.run('xdotool', ['mouseup', '1'])
  }
  assert.ok(moved(xWindows(display).find((w) => w.width === 800)), 'the window stays where the drag left it')
}

// The media server stand-in starts and never connects, so "system-ready" comes from the hub's 5-second
// fallback and the launch window stays long enough to be looked at.
describe('a normal start', () => {
  let display
  let host
  let main
  let atStart

  before(async () => {
    display = await startDisplay()
    host = await startHost(display, { mediaServer: 'hold' })
    const launch = await pageFor(host, 'launch')
    main = await pageFor(host, 'main')
    // Everything about the start state is read at once, before the hand-over can happen.
    const windows = xWindows(display)
    const launchWindow = windows.find((w) => w.width === 800 && w.height === 750)
    atStart = {
      launchInner: await launch.evaluate(() => [innerWidth, innerHeight]),
      mainInner: await main.evaluate(() => [innerWidth, innerHeight]),
      launchName: await invoke(launch, 'get_current_window_name', { foo: 1, name: 'main' }),
      windows,
      launchProps: launchWindow ? display.run('xprop', ['-id', launchWindow.id, '_NET_WM_STATE', '_MOTIF_WM_HINTS']) : '',
      managed: managed(display),
    }
    // Listeners in the main page, which stays: transitions, focus, and an event raised by the launch page.
    await main.evaluate(async () => {
      window.__e2eTransitions = []
      window.__e2eFocus = 0
      window.__e2eReceived = []
      await window.__velko.listen('launch:transition', () => window.__e2eTransitions.push(performance.now()))
      await window.__velko.listen('main-window-focus', () => window.__e2eFocus++)
      window.__e2eUnlisten = await window.__velko.listen('e2e-ping', (payload) => window.__e2eReceived.push(payload))
    })
    await launch.evaluate(() => window.__velko.emit('e2e-ping', { n: 1, text: 'é\u2028' }))
    // Frames are counted once the page has painted its first view and loaded its display fonts (that
    // start-up work would crowd them out); the launch page is not needed from here on, as it closes at the
    // hand-over.
    await host.waitForLine('[引导] 收到 main:rendered 信号', 30000)
    await main.evaluate(() => document.fonts.ready.then(() => null))
    atStart.hiddenFrames = await animationFrames(main)
  })

  after(async () => {
    if (host) await host.stop()
    if (display) await display.stop()
  })

  test('setup writes its lines in order', async () => {
    await host.waitForLine('[窗口] 启动窗口创建成功, label=launch')
    const fonts = path.join(host.resourceDir, 'fonts')
    // The graphics path is chosen once before setup, so its line comes first; what it says depends on the GPU.
    const lines = host.stdout.map(({ line }) => line)
    assert.match(lines[0], /^\[界面\] 场景图: (software|gl) \(/)
    assert.deepEqual(lines.slice(1, 9), [
      `[Font] asset 协议已放行字体目录: ${fonts}`,
      '[账号] 未找到用户数据或用户未登录',
      "[窗口] 事件监听器已注册 (app.listen('request-create-window'))",
      '[窗口] 程序化创建主窗口',
      '[窗口] 主窗口创建成功, label=main',
      '[DEBUG] main inner_size=Ok(LogicalSize { width: 980, height: 650 }) visible=Ok(false)',
      '[窗口] 开始创建启动窗口',
      '[窗口] 启动窗口创建成功, label=launch',
    ])
    assert.ok(!host.stdout.some(({ line }) => line.startsWith('[窗口] 现有窗口')))
  })

  test('the launch window is 800 x 750, centred, on top and frameless; the main window made 980 x 650 and hidden', () => {
    assert.deepEqual(atStart.launchInner, [800, 750])
    // Made 980 x 650 (the setup line above says so); its signed-out page, sign-in, may already have shrunk it.
    assert.ok([[980, 650], [360, 560]].some(([w, h]) => atStart.mainInner[0] === w && atStart.mainInner[1] === h), `main inner ${atStart.mainInner}`)
    const launchWindow = atStart.windows.find((w) => w.width === 800 && w.height === 750)
    const mainWindow = atStart.windows.find(isMainWindow)
    assert.ok(launchWindow && mainWindow, JSON.stringify(atStart.windows))
    assert.deepEqual([launchWindow.x, launchWindow.y], [(1920 - 800) / 2, (1080 - 750) / 2])
    assert.match(atStart.launchProps, /_NET_WM_STATE_ABOVE/)
    assert.match(atStart.launchProps, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x1, 0x0/)  // no decorations
    assert.ok(!onScreen(mainWindow), 'the hidden main window is not on any screen')
    assert.ok(!atStart.managed.some((id) => sameId(id, mainWindow.id)), 'the window manager does not show it')
  })

  test('the hidden main page renders: animation frames run at its real size', () => {
    assert.ok(atStart.hiddenFrames >= 5, `only ${atStart.hiddenFrames} animation frames in 1.5 s`)
  })

  test('the main page reports main:rendered to the coordinator, and in time the fallback stays silent', async () => {
    const line = await host.waitForLine('[引导] 收到 main:rendered 信号', 30000)
    assert.deepEqual(unexpectedFallback(host, line.at), [])
  })

  test('unknown names, a trailing blank and another letter case all fail with the not-found text', async () => {
    const cases = [
      ['no_such_command', 'Command no_such_command not found'],
      ['get_current_window_name ', 'Command get_current_window_name  not found'],
      ['Get_current_window_name', 'Command Get_current_window_name not found'],
      ['', 'Command  not found'],
    ]
    for (const [command, text] of cases) assert.deepEqual(await invoke(main, command, {}), { error: text }, command)
  })

  test('extra keys are ignored and the dispatcher knows the calling window', async () => {
    assert.deepEqual(atStart.launchName, { ok: 'launch' })
    assert.deepEqual(await invoke(main, 'get_current_window_name', { foo: 1, name: 'launch' }), { ok: 'main' })
  })

  test('a missing key and a mistyped key fail with the argument texts', async () => {
    assert.deepEqual(await invoke(main, 'close_window', {}), {
      error: 'invalid args `name` for command `close_window`: command close_window missing required key name',
    })
    assert.deepEqual(await invoke(main, 'close_window', { name: 5 }), {
      error: 'invalid args `name` for command `close_window`: invalid type: integer `5`, expected a string',
    })
    assert.deepEqual(await invoke(main, 'close_window', { name: 'no-such-window', foo: 1 }), { ok: null })
  })

  test('every call is answered exactly once, in any mix', async () => {
    const outcome = await main.evaluate(async () => {
      const calls = []
      for (let i = 0; i < 300; i++) {
        const command = i % 3 === 0 ? 'missing_' + i : 'get_current_window_name'
        calls.push(window.__velko.invoke(command, { i }).then((v) => ['ok', v], (e) => ['error', e]))
      }
      return Promise.all(calls)
    })
    outcome.forEach(([kind, value], i) => {
      if (i % 3 === 0) assert.deepEqual([kind, value], ['error', `Command missing_${i} not found`])
      else assert.deepEqual([kind, value], ['ok', 'main'])
    })
  })

  test('the bridge tells the version and platform and builds asset URLs', async () => {
    const facts = await main.evaluate(() =>
      Promise.all([window.__velko.appVersion(), window.__velko.platform(), window.__velko.convertFileSrc('/a b/c#d.ttf')]),
    )
    assert.deepEqual(facts, ['3.2.2', 'linux', 'asset://localhost/%2Fa%20b%2Fc%23d.ttf'])
  })

  test('page events reach every application page until unlistened; bad names are refused', async () => {
    await waitFor('the launch page\'s event in the main page', () => main.evaluate(() => window.__e2eReceived.length === 1))
    assert.deepEqual(await main.evaluate(() => window.__e2eReceived), [{ n: 1, text: 'é\u2028' }])
    await main.evaluate(() => window.__velko.emit('e2e-ping', 2))
    await waitFor('the main page\'s own event', () => main.evaluate(() => window.__e2eReceived.length === 2))
    await main.evaluate(() => window.__e2eUnlisten())
    await main.evaluate(() => window.__velko.emit('e2e-ping'))
    await main.evaluate(() => window.__velko.emit('e2e-other', null))
    await sleep(200)
    assert.equal(await main.evaluate(() => window.__e2eReceived.length), 2)
    const refused = await main.evaluate(() => window.__velko.emit('bad name!', 1).then(() => 'accepted', (e) => e))
    assert.match(refused, /Event name must include only/)
    const refusedListen = await main.evaluate(() => window.__velko.listen('a.b', () => {}).then(() => 'accepted', (e) => e))
    assert.match(refusedListen, /Event name must include only/)
  })

  test('once both signals are in, the launch window hands over to the main window', async () => {
    const [first] = await waitFor('launch:transition', async () => {
      const seen = await main.evaluate(() => window.__e2eTransitions.map((at) => at + performance.timeOrigin))
      return seen.length ? seen : null
    }, 30000, 100)
    const ready = await host.waitForLine('[引导] 收到 system-ready 信号')
    await host.waitForLine(/^\[引导\] 两个信号均已就绪/)
    // The hub's own fallback raised system-ready 5 s after it started; the transition followed it.
    assert.ok(first - host.started >= ready.at - 50, `transition ${first - host.started} ms, system-ready ${ready.at} ms`)
    await waitFor('the launch window to close', () => !xWindows(display).some((w) => w.width === 800 && w.height === 750), 10000)
    const mainWindow = await waitFor('the main window on screen', () => xWindows(display).find((w) => isMainWindow(w) && onScreen(w)), 10000)
    assert.deepEqual([mainWindow.x, mainWindow.y], [(1920 - mainWindow.width) / 2, (1080 - mainWindow.height) / 2])
    assert.ok(managed(display).some((id) => sameId(id, mainWindow.id)))
    // Closing the launch window does not end the application.
    assert.equal(host.child.exitCode, null)
    assert.deepEqual(await invoke(main, 'get_current_window_name', {}), { ok: 'main' })
    // Shown and focused: the main window's handler raised main-window-focus.
    await waitFor('main-window-focus', () => main.evaluate(() => window.__e2eFocus >= 1), 10000)
  })

  test('a hidden main window keeps rendering at full speed and comes back where it was', async () => {
    const shown = xWindows(display).find((w) => isMainWindow(w) && onScreen(w))
    assert.deepEqual(await invoke(main, 'hide_main_window', {}), { ok: null })
    const parked = await waitFor('the main window off screen', () => xWindows(display).find((w) => isMainWindow(w) && !onScreen(w)), 10000)
    // A window manager that lets go of it late hands it back to the root window on screen (xdotool's
    // reparent puts it at 0, 0 and has been carried out when xdotool exits): it goes off screen again.
    display.run('xdotool', ['windowreparent', parked.id, rootWindow(display)])
    await waitFor('the main window off screen again', () => xWindows(display).some((w) => w.id === parked.id && !onScreen(w)), 10000)
    const frames = await animationFrames(main)
    assert.ok(frames >= 5, `only ${frames} animation frames in 1.5 s while hidden`)
    const timers = await main.evaluate(
      () => new Promise((resolve) => {
        let count = 0
        const id = setInterval(() => count++, 10)
        setTimeout(() => (clearInterval(id), resolve(count)), 500)
      }),
    )
    assert.ok(timers >= 10, `only ${timers} timer ticks in 500 ms while hidden`)
    assert.deepEqual(await invoke(main, 'show_main_window', {}), { ok: null })
    const back = await waitFor('the main window back on screen', () => xWindows(display).find((w) => isMainWindow(w) && onScreen(w)), 10000)
    assert.deepEqual([back.x, back.y], [shown.x, shown.y])
  })
})

// Without the media server's executables the hub raises "system-ready" as it starts.
describe('a start without the media server', () => {
  let display
  let host

  before(async () => {
    display = await startDisplay()
    host = await startHost(display)
  })

  after(async () => {
    if (host) await host.stop()
    if (display) await display.stop()
  })

  test('both signals come without the fallback, and the launch window hands over to the main window', async () => {
    const ready = await host.waitForLine('[引导] 收到 system-ready 信号', 30000)
    const rendered = await host.waitForLine('[引导] 收到 main:rendered 信号', 30000)
    const both = await host.waitForLine(/^\[引导\] 两个信号均已就绪/, 30000)
    assert.ok(ready.at <= rendered.at && rendered.at <= both.at)
    assert.deepEqual(unexpectedFallback(host, both.at), [], 'the time-out fallback did not fire')
    // When the launch page listened only after both signals, the 8-second check hands over instead.
    await waitFor('the launch window to close', () => !xWindows(display).some((w) => w.width === 800 && w.height === 750), 30000)
    await waitFor('the main window on screen', () => xWindows(display).find((w) => isMainWindow(w) && onScreen(w)), 10000)
    assert.equal(host.child.exitCode, null)
  })
})

describe('pages and their storage', () => {
  let display

  before(async () => {
    display = await startDisplay()
  })

  after(async () => {
    if (display) await display.stop()
  })

  test('page storage is shared by the windows and kept across a restart', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
    try {
      const first = await startHost(display, { home, mediaServer: 'hold' })
      try {
        const main = await pageFor(first, 'main')
        const launch = await pageFor(first, 'launch')
        await main.evaluate(() => localStorage.setItem('e2e-kept', 'v1'))
        assert.equal(await launch.evaluate(() => localStorage.getItem('e2e-kept')), 'v1')
        await main.close()
        assert.equal((await first.exited).code, 0)
      } finally {
        await first.stop()
      }
      const second = await startHost(display, { home })
      try {
        const main = await pageFor(second, 'main')
        assert.equal(await main.evaluate(() => localStorage.getItem('e2e-kept')), 'v1')
      } finally {
        await second.stop()
      }
    } finally {
      fs.rmSync(home, { recursive: true, force: true })
    }
  })

  test('window sizes outside what the window system takes are kept inside it', async () => {
    const host = await startHost(display)
    try {
      const main = await pageFor(host, 'main')
      for (const size of [{ width: 1e300, height: -5 }, { width: 0, height: 0.4 }, { width: 40000, height: 1 }]) {
        assert.deepEqual(await invoke(main, 'set_window_size', size), { ok: null }, JSON.stringify(size))
      }
      assert.deepEqual(await invoke(main, 'set_window_size', { width: 1280, height: 720 }), { ok: null })
      await waitFor('the new size', () => main.evaluate(() => innerWidth === 1280 && innerHeight === 720), 10000)
      assert.equal(host.child.exitCode, null)
    } finally {
      await host.stop()
    }
  })

  test('an external page has no bridge and its window closes when the page goes to about:blank', async () => {
    const server = http.createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html' })
      response.end('<!doctype html><title>external</title><p>external page</p>')
    })
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
    const url = `http://127.0.0.1:${server.address().port}/`
    const host = await startHost(display)
    try {
      const main = await pageFor(host, 'main')
      await main.evaluate((u) => window.__velko.emit('request-create-window', { name: 'external', url: u }), url)
      const external = await waitFor('the external page', async () =>
        (await host.browser.pages()).find((page) => page.url() === url), 20000, 100)
      assert.equal(await external.evaluate(() => typeof window.__velko), 'undefined')
      await external.evaluate(() => { location.href = 'about:blank' })
      await host.waitForLine('[窗口] external 外部页面调用 window.close(), 关闭窗口', 10000)
      await waitFor('the external window to close', async () =>
        !(await host.browser.pages()).some((page) => page.url() === url || page.url() === 'about:blank'), 10000)
      assert.equal(host.child.exitCode, null)
    } finally {
      await host.stop()
      server.close()
    }
  })

  // The launch window lives only until the hand-over (here about 5 s, when the held media server leaves the
  // hub to raise "system-ready" by itself): on a busy machine that can come before the drag is done. A
  // drag cut short by the hand-over says so and starts again with a new host; any other failure is final.
  test('dragging the launch page\'s drag region moves the frameless window', async () => {
    for (let attempt = 1; ; attempt++) {
      const host = await startHost(display, { mediaServer: 'hold' })
      try {
        await dragLaunchWindow(display, host)
        return
      } catch (error) {
        const cutShort = host.linesMatching(/launch:transition/).length > 0 && !xWindows(display).some((w) => w.width === 800)
        if (!cutShort || attempt === 3) throw error
        console.log(`attempt ${attempt}: the hand-over closed the launch window before the drag was done`)
      } finally {
        await host.stop()
      }
    }
  })

  test('the folder picker answers the chosen folder, or null when cancelled', async () => {
    const host = await startHost(display)
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-pick-'))
    try {
      const main = await pageFor(host, 'main')
      for (const [key, expected] of [['Return', { ok: folder }], ['Escape', { ok: null }]]) {
        const answer = invoke(main, 'select_folder', { title: 'e2e-pick', defaultPath: folder })
        const dialog = await waitFor('the folder dialog', () => {
          try {
            return display.run('xdotool', ['search', '--name', '^e2e-pick$']).trim().split('\n')[0]
          } catch {
            return null
          }
        }, 10000, 100)
        await sleep(300)
        display.run('xdotool', ['windowactivate', '--sync', dialog, 'key', '--clearmodifiers', key])
        assert.deepEqual(await answer, expected, key)
      }
    } finally {
      await host.stop()
      fs.rmSync(folder, { recursive: true, force: true })
    }
  })

  test('a document of another origin gets no bridge, and its raw channel calls are refused', async () => {
    const host = await startHost(display, { mediaServer: 'hold' })
    try {
      const launch = await pageFor(host, 'launch')
      await launch.evaluate(() => { location.href = 'about:blank' })
      const blank = await waitFor('the about:blank page', async () =>
        (await host.browser.pages()).find((page) => page.url() === 'about:blank'))
      const seen = await blank.evaluate(async () => {
        const result = { bridge: typeof window.__velko, deliver: typeof window.__velko_deliver }
        if (typeof qt === 'undefined' || !qt.webChannelTransport) return { ...result, transport: false }
        const transport = qt.webChannelTransport
        const messages = []
        transport.onmessage = (message) => messages.push(typeof message.data === 'string' ? JSON.parse(message.data) : message.data)
        const next = (match) => new Promise((resolve) => {
          const poll = () => { const found = messages.find(match); found ? resolve(found) : setTimeout(poll, 10) }
          poll()
        })
        transport.send(JSON.stringify({ type: 3, id: 1 }))
        const velko = (await next((m) => m.type === 10 && m.id === 1)).data.velko
        const request = velko.methods.find(([name]) => name === 'request')[1]
        const answered = velko.signals.find(([name]) => name === 'answered')[1]
        transport.send(JSON.stringify({ type: 7, object: 'velko', signal: answered }))
        transport.send(JSON.stringify({ type: 6, object: 'velko', method: request, args: [7, 'invoke', 'show_main_window', '{}'], id: 2 }))
        const signal = await next((m) => m.type === 1 && m.object === 'velko')
        return { ...result, transport: true, answer: signal.args }
      })
      assert.equal(seen.bridge, 'undefined')
      assert.equal(seen.deliver, 'undefined')
      assert.ok(seen.transport, 'the channel transport is still there to be misused')
      assert.deepEqual(seen.answer, [7, false, '`show_main_window` is not allowed from this origin'])
      await sleep(300)
      const mainWindow = xWindows(display).find(isMainWindow)
      assert.ok(mainWindow && !onScreen(mainWindow), 'the main window stays hidden')
    } finally {
      await host.stop()
    }
  })
})

describe('exit paths', () => {
  let display

  before(async () => {
    display = await startDisplay()
  })

  after(async () => {
    if (display) await display.stop()
  })

  test('destroying the main window ends the process with 0', async () => {
    const host = await startHost(display)
    try {
      const main = await pageFor(host, 'main')
      await main.close()
      const { code, signal } = await Promise.race([host.exited, sleep(20000).then(() => ({ code: 'still running' }))])
      assert.deepEqual({ code, signal }, { code: 0, signal: null })
    } finally {
      await host.stop()
    }
  })

  // Started from the desktop's menu nobody reads standard error: the reason must be on the screen.
  test('a data folder that cannot be made is told in a message box, and the process ends once it is closed', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
    const dialogs = path.join(home, 'dialogs')
    fs.mkdirSync(dialogs)
    // The data folder's parent is a file: no user, root included, can make a folder inside it.
    const blocked = path.join(home, 'not-a-folder')
    fs.writeFileSync(blocked, '')
    fs.writeFileSync(path.join(dialogs, 'answer.json'), JSON.stringify('ok'))
    const host = await startHost(display, {
      home,
      connect: false,
      env: { XDG_DATA_HOME: path.join(blocked, 'data'), VELKO_TEST_DIALOGS: dialogs },
    })
    try {
      const shown = path.join(dialogs, '1.json')
      const box = await waitFor('the message box', () => fs.existsSync(shown) && JSON.parse(fs.readFileSync(shown, 'utf8')), 60000)
      const reason = `cannot create ${path.join(blocked, 'data', 'com.velkoplay.live')}: Not a directory`
      assert.equal(box.kind, 'message')
      assert.equal(box.title, 'Velko Sports')
      assert.equal(box.text, `Velko Sports cannot start.\n\n${reason}`)
      assert.deepEqual(box.buttons, ['OK'])
      const { code, signal } = await Promise.race([host.exited, sleep(30000).then(() => ({ code: 'still running' }))])
      assert.deepEqual({ code, signal }, { code: 1, signal: null })
      assert.equal(host.linesMatching(`error while building the application: ${reason}`, host.stderr).length, 1)
      assert.deepEqual(xWindows(display), [], 'no application window')
    } finally {
      await host.stop()
      fs.rmSync(home, { recursive: true, force: true })
    }
  })

  test('a failing configuration thread ends the process with 101 and one line on standard error', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
    const child = spawn(failingConfigBinary, [], {
      env: { PATH: process.env.PATH, HOME: home, DISPLAY: display.display },
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    let stdout = ''
    let stderr = ''
    child.stdout.on('data', (chunk) => (stdout += chunk))
    child.stderr.on('data', (chunk) => (stderr += chunk))
    const code = await new Promise((resolve) => child.once('exit', resolve))
    fs.rmSync(home, { recursive: true, force: true })
    assert.equal(code, 101)
    assert.equal(stdout, '')
    assert.equal(stderr, 'the configuration failed fatally during its creation: configuration refused by the test host\n')
  })
})
