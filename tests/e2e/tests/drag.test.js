// The drag region of a frameless window, driven with the real pointer: a press held and moved moves the
// window; a quick click leaves it where it is; an element marked no-drag inside a drag region keeps its
// clicks. And the shell's own page commands: a granted one this shell does not provide says so.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { sleep, waitFor, startDisplay, startHost, pageFor, xWindows } = require('../support/host')

const onScreen = (w) => w.x + w.width > 0 && w.y + w.height > 0
const mainWindow = (display) => xWindows(display).find((w) => w.width === 980 && onScreen(w))

// The main window once the launch window has handed over to it (the launch window closes by itself a few
// seconds after the start, so tests never drag it), with a title bar of our own on top of its page: a drag
// region 60 pixels high holding one button marked no-drag, whose clicks the page counts.
async function mainWithTitleBar(host, display) {
  const page = await pageFor(host, 'main')
  await waitFor('the hand-over to the main window', () =>
    mainWindow(display) && !xWindows(display).some((w) => w.width === 800 && onScreen(w)), 30000)
  await page.evaluate(() => {
    const bar = document.createElement('div')
    bar.setAttribute('data-velko-drag-region', '')
    bar.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:60px;z-index:99999;background:#333'
    const button = document.createElement('button')
    button.setAttribute('data-velko-no-drag', '')
    button.style.cssText = 'position:absolute;left:600px;top:10px;width:120px;height:40px'
    const label = document.createElement('span')
    label.textContent = 'close'
    button.appendChild(label)
    window.__e2eClicks = 0
    button.addEventListener('click', () => window.__e2eClicks++)
    bar.appendChild(button)
    document.body.appendChild(bar)
  })
  await countHandledPresses(page)
  return { page, window: mainWindow(display) }
}

// Counts the page's mouse-downs once the host has seen everything the bridge sent for them: calls travel
// in order over one channel, so a call made after the bridge's drag request answers after it was handled.
const countHandledPresses = (page) =>
  page.evaluate(() => {
    window.__e2eHandled = 0
    window.addEventListener('mousedown', () => {
      window.__velko.invoke('get_current_window_name').then(() => window.__e2eHandled++)
    }, true)
  })
const handledPresses = (page) => page.evaluate(() => window.__e2eHandled)

// Press at (x, y), move by (dx, dy) in ten steps, release: the pointer as a user drags it. The moves
// begin once the host has handled the press, as a hand that holds the button a moment would.
async function drag(display, page, x, y, dx, dy) {
  const handled = await handledPresses(page)
  display.run('xdotool', ['mousemove', String(x), String(y)])
  display.run('xdotool', ['mousedown', '1'])
  await waitFor('the press handled by the host', async () => (await handledPresses(page)) > handled)
  for (let step = 1; step <= 10; step++) {
    display.run('xdotool', ['mousemove', String(x + (step * dx) / 10), String(y + (step * dy) / 10)])
    await sleep(20)
  }
  display.run('xdotool', ['mouseup', '1'])
}

// Waits for the main window to come to rest at (x, y); fails with where it is otherwise.
async function arrivesAt(display, x, y) {
  let last
  try {
    await waitFor(`the window at ${x},${y}`, () => {
      last = mainWindow(display)
      return last && last.x === x && last.y === y
    }, 10000)
  } catch (error) {
    assert.fail(`the window is at ${last && last.x},${last && last.y}, not ${x},${y}`)
  }
}

describe('the drag region', () => {
  let display

  before(async () => {
    display = await startDisplay()
  })

  after(async () => {
    if (display) await display.stop()
  })

  test('a quick click leaves the window in place, and a drag after it moves the window by exactly its own offset', async () => {
    const host = await startHost(display, { mediaServer: 'hold' })
    try {
      const { page, window: before } = await mainWithTitleBar(host, display)
      const x = before.x + 300
      const y = before.y + 30
      display.run('xdotool', ['mousemove', String(x), String(y), 'click', '1'])
      await waitFor('the click handled by the host', async () => (await handledPresses(page)) === 1)
      // A move started after the release would now follow the pointer.
      display.run('xdotool', ['mousemove', String(x + 90), String(y + 70)])
      await drag(display, page, x + 90, y, 120, 60)
      await arrivesAt(display, before.x + 120, before.y + 60)
    } finally {
      await host.stop()
    }
  })

  test('an element marked no-drag inside a drag region gets its click and the window stays', async () => {
    const host = await startHost(display, { mediaServer: 'hold' })
    try {
      const { page, window: before } = await mainWithTitleBar(host, display)
      // Held and moved on the button's inner text: a move would take the pointer and the click with it.
      await drag(display, page, before.x + 650, before.y + 30, 8, 4)
      await waitFor('the button\'s click', async () => (await page.evaluate(() => window.__e2eClicks)) === 1)
      const after = mainWindow(display)
      assert.deepEqual([after.x, after.y], [before.x, before.y])
      // The bar itself still drags.
      await drag(display, page, before.x + 100, before.y + 30, 40, 20)
      await arrivesAt(display, before.x + 40, before.y + 20)
    } finally {
      await host.stop()
    }
  })
})

describe('the shell\'s own page commands', () => {
  let display

  before(async () => {
    display = await startDisplay()
  })

  after(async () => {
    if (display) await display.stop()
  })

  test('a granted command this shell does not provide says it is not available; one never granted is refused', async () => {
    const host = await startHost(display)
    try {
      const main = await pageFor(host, 'main')
      // Raw channel calls, as the bridge itself makes them; the page's own bridge is not used afterwards.
      const answers = await main.evaluate(async () => {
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
        const ask = async (id, name) => {
          transport.send(JSON.stringify({ type: 6, object: 'velko', method: request, args: [id, 'shell', name, '{}'], id: 100 + id }))
          return (await next((m) => m.type === 1 && m.object === 'velko' && m.args[0] === id)).args
        }
        return [await ask(1, 'tray.get_by_id'), await ask(2, 'webview.list'), await ask(3, 'os.platform'),
          await ask(4, 'nothing.at_all')]
      })
      assert.deepEqual(answers, [
        [1, false, '`tray.get_by_id` is not available in this shell'],
        [2, false, '`webview.list` is not available in this shell'],
        [3, true, '"linux"'],
        [4, false, 'nothing.at_all not allowed. Permissions associated with this command: none'],
      ])
    } finally {
      await host.stop()
    }
  })
})
