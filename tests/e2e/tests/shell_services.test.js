// The shell's own services in the real host: a page calls one command of each group, and the file picker
// of a page's <input type=file> comes up in the page's language, dark, in the user's pictures folder. The
// host's test hook (VELKO_TEST_DIALOGS) draws each dialog, describes it and answers it as a person would.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { waitFor, startDisplay, startHost, pageFor } = require('../support/host')
const { emit, invoke, windowsTitled } = require('../support/pages')

// Screenshots of the dialogs are kept here for a person to look at.
const shotsDir = process.env.VELKO_E2E_SHOTS || path.join(os.tmpdir(), 'velko-e2e-dialog-shots')

describe('the shell\'s own services', () => {
  let display
  let host
  let home
  let dialogs
  let main
  let seen = 0

  // The next dialog the hook described, once it has been answered.
  async function nextDialog(answer) {
    fs.writeFileSync(path.join(dialogs, 'answer.json'), JSON.stringify(answer))
    const file = path.join(dialogs, `${seen + 1}.json`)
    const described = await waitFor(`dialog ${seen + 1}`, () => fs.existsSync(file) && JSON.parse(fs.readFileSync(file, 'utf8')), 30000, 50)
    seen += 1
    return { ...described, picture: path.join(dialogs, `${seen}.png`) }
  }

  const ask = (page, name, args) =>
    page.evaluate((n, a) => window.__velko.shell(n, a).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) })), name, args)

  before(async () => {
    home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-shell-'))
    dialogs = path.join(home, 'dialogs')
    fs.mkdirSync(dialogs)
    fs.mkdirSync(path.join(home, 'Pictures'))
    fs.writeFileSync(path.join(home, 'Pictures', 'cover.png'), Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'))
    fs.mkdirSync(shotsDir, { recursive: true })
    // The desktop's launcher is a stand-in: it notes its start, waits $HOME/launcher-seconds, then exits
    // with $HOME/launcher-code, as xdg-open does that tries every way it knows and finds no handler.
    const launchers = path.join(home, 'launchers')
    fs.mkdirSync(launchers)
    fs.writeFileSync(path.join(launchers, 'xdg-open'), [
      '#!/bin/sh',
      'echo "$@" >> "$HOME/launcher-calls"',
      'sleep "$(cat "$HOME/launcher-seconds" 2>/dev/null || echo 0)"',
      'exit "$(cat "$HOME/launcher-code" 2>/dev/null || echo 0)"',
      '',
    ].join('\n'), { mode: 0o755 })
    display = await startDisplay()
    host = await startHost(display, { home, env: { VELKO_TEST_DIALOGS: dialogs, PATH: `${launchers}:${process.env.PATH}` } })
    main = await pageFor(host, 'main')
  })

  after(async () => {
    if (host) await host.stop()
    if (display) await display.stop()
    if (home) fs.rmSync(home, { recursive: true, force: true })
  })

  test('a page calls one command of each group and gets what the host did, or why not', async () => {
    const dialog = ask(main, 'dialog.message', { message: '<b>确定删除？</b>', title: '删除', kind: 'warning', buttons: 'yes_no' })
    const message = await nextDialog('yes')
    assert.deepEqual(await dialog, { ok: true, value: 'yes' })
    assert.equal(message.kind, 'message')
    assert.equal(message.text, '<b>确定删除？</b>')
    assert.equal(message.window, 'main')

    const open = ask(main, 'dialog.open', { filters: [{ name: 'Images', extensions: ['png'] }] })
    const picker = await nextDialog(null)
    assert.deepEqual(await open, { ok: true, value: null }, 'a cancelled dialog answers null')
    assert.equal(picker.folder, path.join(home, 'Pictures'))

    const pixels = Buffer.from([255, 0, 0, 255, 0, 255, 0, 255]).toString('base64')
    const image = await ask(main, 'image.from_pixels', { rgba: pixels, width: 2, height: 1 })
    assert.equal(image.ok, true)
    const answers = {
      app: await ask(main, 'app.identifier', {}),
      emitTo: await ask(main, 'event.emit_to', { target: 'nobody', event: 'x' }),
      image: await ask(main, 'image.size', { rid: image.value.rid }),
      resources: await ask(main, 'resources.close', { rid: image.value.rid }),
      closedAgain: await ask(main, 'resources.close', { rid: image.value.rid }),
      opener: await ask(main, 'opener.open_url', { url: 'file:///etc/passwd' }),
      reveal: await ask(main, 'opener.reveal_item_in_dir', { path: path.join(home, 'no-such-file') }),
      os: await ask(main, 'os.platform', {}),
      path: await ask(main, 'path.resolve_directory', { directory: 'pictures', path: 'cover.png' }),
      webviews: await ask(main, 'webview.list', {}),
      monitor: await ask(main, 'window.primary_monitor', {}),
      title: await ask(main, 'window.title', {}),
      menu: await ask(main, 'menu.new', {}),
    }
    assert.deepEqual(answers.app, { ok: true, value: 'com.velkoplay.live' })
    assert.deepEqual(answers.emitTo, { ok: false, error: 'window not found: nobody' })
    assert.deepEqual(answers.image, { ok: true, value: { height: 1, width: 2 } })
    assert.deepEqual(answers.resources, { ok: true, value: null })
    assert.deepEqual(answers.closedAgain, { ok: false, error: `resource id ${image.value.rid} is invalid` })
    assert.match(answers.opener.error, /^`file:\/\/\/etc\/passwd` is not allowed to be opened/)
    assert.equal(answers.reveal.ok, false, 'revealing a missing file is a failure, never success')
    assert.deepEqual(answers.os, { ok: true, value: 'linux' })
    assert.deepEqual(answers.path, { ok: true, value: path.join(home, 'Pictures', 'cover.png') })
    assert.ok(answers.webviews.value.some((w) => w.label === 'main' && w.windowLabel === 'main'))
    assert.deepEqual(answers.monitor.value.size, { height: 1080, width: 1920 })
    assert.equal(answers.title.value, 'Velko Sports')
    assert.deepEqual(answers.menu, { ok: false, error: '`menu.new` is not available in this shell' })

    // The window manager's answer, not what was asked: maximising a shown, resizable window, and back.
    const launchGone = await waitFor('the main window to be shown', async () => (await ask(main, 'window.is_visible', {})).value, 30000, 100)
    assert.ok(launchGone)
    if ((await ask(main, 'window.is_resizable', {})).value) {
      assert.deepEqual(await ask(main, 'window.toggle_maximize', {}), { ok: true, value: null })
      await waitFor('the window to be maximised', async () => (await ask(main, 'window.is_maximized', {})).value === true, 20000, 50)
      // The window manager sets the state before it hands the window its new size: wait for the size too.
      await waitFor('the maximised window to span the screen',
        async () => (await ask(main, 'window.outer_size', {})).value?.width === 1920, 20000, 50)
      await ask(main, 'window.toggle_maximize', {})
      await waitFor('the window to be restored', async () => (await ask(main, 'window.is_maximized', {})).value === false, 20000, 50)
    }
  })

  // A launcher that finds no handler fails only after seconds (xdg-open exits 3 or 4): that failure is the
  // answer, and the windows go on answering while it is awaited.
  test('opening a link answers the launcher\'s late failure, and the windows answer meanwhile', async () => {
    const calls = path.join(home, 'launcher-calls')
    const rows = [
      { code: 4, ask: () => invoke(main, 'open_url_to_browser', { url: 'https://example.com/a' }),
        answer: { error: '打开 URL 失败: xdg-open exited with code 4' } },
      { code: 3, ask: () => ask(main, 'opener.open_url', { url: 'https://example.com/b' }),
        answer: { ok: false, error: 'cannot open https://example.com/b: xdg-open exited with code 3' } },
      { code: 0, ask: () => invoke(main, 'open_url_to_browser', { url: 'https://example.com/c' }), answer: { ok: null } },
    ]
    fs.writeFileSync(path.join(home, 'launcher-seconds'), '6')
    try {
      for (const [i, row] of rows.entries()) {
        fs.writeFileSync(path.join(home, 'launcher-code'), String(row.code))
        let settled = false
        const pending = row.ask().finally(() => (settled = true))
        await waitFor('the launcher started', () => fs.existsSync(calls) && fs.readFileSync(calls, 'utf8').split('\n').length === i + 2, 20000)
        assert.deepEqual(await invoke(main, 'get_current_window_name'), { ok: 'main' })
        assert.equal(settled, false, 'the window answered while the launcher was still running')
        assert.deepEqual(await pending, row.answer)
      }
    } finally {
      fs.rmSync(path.join(home, 'launcher-seconds'), { force: true })
      fs.rmSync(path.join(home, 'launcher-code'), { force: true })
    }
  })

  // A page logs what it was sent (the live area's refusal line quotes a cloud address): its console lines
  // reach the host's log one line each, and what the opener would launch never holds a line break.
  test('console lines and opened links never carry a line break, a separator or an escape into the log or the launcher', async () => {
    const refusal = '[live] refused play_url: "rtmp://a\u2028FORGED\u0085b\ufeffc\u001b[2J" is not a stream address'
    await main.evaluate((line) => {
      console.warn(line)
      console.error('first\r\nFORGED second')
    }, refusal)
    const kept = await waitFor('the refusal line', () => host.stderr.find(({ line }) => line.includes('refused play_url')), 20000)
    assert.equal(kept.line, 'js: [live] refused play_url: "rtmp://a\\u2028FORGED\\u0085b\\ufeffc\\x1b[2J" is not a stream address')
    const second = await waitFor('the second line', () => host.stderr.find(({ line }) => line.includes('first')), 20000)
    assert.equal(second.line, 'js: first\\r\\nFORGED second')
    assert.deepEqual(host.stderr.filter(({ line }) => /^\s*FORGED|[\u2028\u0085\ufeff\u001b\r]/.test(line)), [])

    const calls = path.join(home, 'launcher-calls')
    const before = fs.existsSync(calls) ? fs.readFileSync(calls, 'utf8') : ''
    for (const url of ['https://example.com/a\r\nFORGED', 'https://example.com/\u001b[2J', 'https://example.com/a\u2028b']) {
      const answer = await invoke(main, 'open_url_to_browser', { url })
      assert.match(String(answer.error), /^打开 URL 失败: `https:\/\/example\.com\/[^\r\n\u001b\u2028]*` holds a control character$/)
      const shell = await ask(main, 'opener.open_url', { url })
      assert.equal(shell.ok, false)
      assert.doesNotMatch(shell.error, /[\r\n\u001b\u2028]/)
    }
    assert.equal(fs.existsSync(calls) ? fs.readFileSync(calls, 'utf8') : '', before)
  })

  // The picker a page's <input type=file> opens (the cover and logo uploads use it). A busy page keeps its
  // renderer occupied for busyMs right after the click, while the host opens the picker.
  async function pickThroughInput(page, file, { busyMs = 0 } = {}) {
    await page.evaluate((busy) => {
      const input = document.createElement('input')
      if (busy) {
        input.addEventListener('click', () => setTimeout(() => {
          const until = Date.now() + busy
          while (Date.now() < until) { /* a page stuck in its own work */ }
        }, 0))
      }
      input.type = 'file'
      input.accept = 'image/png,image/jpeg'
      input.id = 'e2e-file'
      input.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:60px;z-index:2147483647'
      document.body.appendChild(input)
    }, busyMs)
    fs.writeFileSync(path.join(dialogs, 'answer.json'), JSON.stringify(file))
    const input = await page.$('#e2e-file')
    await input.click()
    const described = await nextDialog(file)
    await waitFor('the chosen file in the input', () => page.$eval('#e2e-file', (el) => el.files.length === 1 && el.files[0].name), 20000, 50)
    await page.$eval('#e2e-file', (el) => el.remove())
    return described
  }

  test('the file picker speaks the page\'s language, is dark and starts in the pictures folder', async () => {
    const cover = path.join(home, 'Pictures', 'cover.png')
    const chinese = await pickThroughInput(main, cover)
    fs.copyFileSync(chinese.picture, path.join(shotsDir, 'file-picker-zh.png'))
    assert.equal(chinese.language, 'zh-cn')
    assert.equal(chinese.folder, path.join(home, 'Pictures'))
    assert.equal(chinese.background, '#202123')
    assert.equal(chinese.title, '选择文件')
    assert.match(chinese.acceptButton, /打开/)
    assert.match(chinese.filters[0], /\*\.png/)

    await main.evaluate(() => {
      window.localStorage.setItem('app-locale', 'en')
      window.location.reload()
    })
    await waitFor('the page in English', () => main.evaluate(() => document.documentElement.lang === 'en' && Boolean(window.__velko)), 30000, 100)
    const english = await pickThroughInput(main, cover)
    fs.copyFileSync(english.picture, path.join(shotsDir, 'file-picker-en.png'))
    assert.equal(english.language, 'en')
    assert.equal(english.title, 'Choose a file')
    assert.match(english.acceptButton, /Open/)
    assert.equal(english.folder, path.join(home, 'Pictures'))
    assert.equal(english.background, '#202123')
  })

  // The picker waits a moment for the page to say its language; a busy page says it after the picker has
  // given up and gone on, and that late answer must find nothing gone under it.
  test('a page busy when its picker opens gets the picker all the same, and the host lives on', async () => {
    const cover = path.join(home, 'Pictures', 'cover.png')
    const busy = await pickThroughInput(main, cover, { busyMs: 4000 })
    assert.equal(busy.kind, 'open')
    // Once the page answers again its busy task has ended, and the picker's language request, queued behind
    // it, has been answered too: late (the host logs "[界面] 页面忙，…") or, where the machine ran the request
    // before the busy task began, in time. Either way nothing may have gone under the answer.
    assert.deepEqual(await ask(main, 'os.platform', {}), { ok: true, value: 'linux' })
    assert.deepEqual({ code: host.child.exitCode, signal: host.child.signalCode }, { code: null, signal: null })
  })

  test('a window opens only its own developer tools, and they close with it', async () => {
    await emit(main, 'request-create-window', { name: 'inspected', route: '/help', title: 'e2e-inspected', width: 500, height: 400 })
    const inspected = await pageFor(host, 'inspected')
    assert.deepEqual(await ask(inspected, 'webview.toggle_devtools', { label: 'main' }),
      { ok: false, error: 'a window may open only its own developer tools' })
    assert.deepEqual(await ask(inspected, 'webview.toggle_devtools', {}), { ok: true, value: null })
    await waitFor('the developer tools\' window', () => windowsTitled(display, 'DevTools: inspected').length === 1, 30000)
    assert.deepEqual(await invoke(main, 'close_window', { name: 'inspected' }), { ok: null })
    await waitFor('the developer tools gone with their window', () => windowsTitled(display, 'DevTools: inspected').length === 0, 10000)
  })
})
