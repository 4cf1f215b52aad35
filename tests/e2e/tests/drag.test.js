// The drag region of a frameless window, driven with the real pointer as a user drives it: a press held and
// moved on the title bar moves the window by the pointer's offset and leaves it there; a quick click leaves
// it where it is and no later pointer move drags it; a title-bar button (marked no-drag inside the bar's
// drag region) clicks without moving the window; the frameless window's edges show the desktop's resize
// pointers, and a press held and moved on a corner resizes it from that corner, never below the page's
// minimum. The window is the signed-out
// main window, which shows the sign-in page with its title bar.
//
// The page probes for dragging live here; the pointer itself is in support/pointer.js.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { onScreen, waitFor, startDisplay, startHost, pageFor, xWindows } = require('../support/host')
const { frameRect, watchHandledPresses, handledPresses } = require('../support/pages')
const { near, pointerTo, moveHeld } = require('../support/pointer')
const { startCloud } = require('../support/cloud')
const { waitForRoute } = require('../support/session')

// The main window's X id once the launch window has handed over to it and closed (the launch window sits
// above it, always on top, until then) and the sign-in page has given it its size.
async function signInWindow(display, host) {
  const found = await waitFor('the sign-in window alone on screen', () => {
    const shown = xWindows(display).filter(onScreen)
    return shown.length === 1 && shown[0].width === 360 && shown[0].height === 560 ? shown[0] : null
  }, 60000)
  return found.id
}

// The window's rectangle once the window manager has stopped moving it: the same on several reads in a row.
async function settledRect(display, id, what = 'the window to come to rest') {
  let last
  let same = 0
  return waitFor(what, () => {
    const rect = frameRect(display, id)
    same = last && rect.left === last.left && rect.top === last.top ? same + 1 : 0
    last = rect
    return same >= 4 ? rect : null
  }, 10000, 50)
}

// Counts what the page sees of the pointer, and the presses the host has handled (`handled`).
async function watchPointer(page) {
  await watchHandledPresses(page)
  await page.evaluate(() => {
    const seen = { clicks: [], move: null }
    window.__e2ePointer = seen
    window.addEventListener('mousemove', (event) => { seen.move = [event.clientX, event.clientY] }, true)
    window.addEventListener('click', (event) => {
      const marked = event.target.closest('[data-toolbox]')
      seen.clicks.push(marked ? marked.getAttribute('data-toolbox') : event.target.className || event.target.tagName)
    }, true)
  })
}

const pointerSeen = (page) => page.evaluate(() => ({ ...window.__e2ePointer, handled: window.__e2eHandledPresses }))

// A point on screen inside the element the selector names, with the element the page finds there.
async function screenPoint(page, display, id, selector, { dx = 0.5, dy = 0.5 } = {}) {
  const inPage = await page.evaluate((sel, fx, fy) => {
    const box = document.querySelector(sel).getBoundingClientRect()
    const x = Math.round(box.left + box.width * fx)
    const y = Math.round(box.top + box.height * fy)
    const hit = document.elementFromPoint(x, y)
    return { x, y, hit: hit && hit.closest(sel) ? 'inside' : hit && hit.outerHTML.slice(0, 80) }
  }, selector, dx, dy)
  assert.equal(inPage.hit, 'inside', `the point picked in ${selector} lands on it`)
  const rect = frameRect(display, id)
  return { x: rect.left + inPage.x, y: rect.top + inPage.y }
}

// Moves the pointer to (x, y) and waits until the page sees it there, wherever the window now is: the
// window system has dealt with the move, including any window move it drives.
async function pageFollowsPointer(page, display, id, x, y) {
  pointerTo(display, x, y)
  await waitFor(`the page to see the pointer at ${x},${y} (no window move holding it)`, async () => {
    const { move } = await pointerSeen(page)
    const rect = frameRect(display, id)
    return move && rect.left + move[0] === x && rect.top + move[1] === y
  }, 10000)
}

// Presses at (x, y) and waits for the host to have answered the bridge's drag request for that press.
async function press(page, display, x, y) {
  const { handled } = await pointerSeen(page)
  pointerTo(display, x, y)
  display.run('xdotool', ['mousedown', '1'])
  await waitFor('the press handled by the host', async () => (await pointerSeen(page)).handled > handled)
}

describe('the drag region of the sign-in window', () => {
  let cloud
  let display
  let host
  let main
  let id

  before(async () => {
    cloud = await startCloud()
    display = await startDisplay()
    host = await startHost(display)
    main = await pageFor(host, 'main')
    await waitForRoute(main, '/login', 60000)
    await main.waitForSelector('.toolbox [data-toolbox="help"]', { timeout: 60000 })
    id = await signInWindow(display, host)
    await watchPointer(main)
  })

  after(async () => {
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  test('a quick click on the title bar leaves the window in place, and a later pointer move does not drag it', async () => {
    const before = await settledRect(display, id)
    const { x, y } = await screenPoint(main, display, id, '.toolbox__spacer')
    await pageFollowsPointer(main, display, id, x, y)
    const { handled, clicks } = await pointerSeen(main)
    // Press and release back to back: the release is in before the host hears of the press.
    display.run('xdotool', ['click', '1'])
    await waitFor('the click handled by the host', async () => {
      const seen = await pointerSeen(main)
      return seen.handled > handled && seen.clicks.length > clicks.length
    })
    // A move begun after the release would follow the pointer from here on.
    await pageFollowsPointer(main, display, id, x + 90, y + 70)
    const after = await settledRect(display, id)
    assert.deepEqual([after.left, after.top], [before.left, before.top])
  })

  test('press, move and release on the title bar moves the window by the pointer\'s offset, and it stays', async () => {
    const before = await settledRect(display, id)
    const { x, y } = await screenPoint(main, display, id, '.toolbox__spacer', { dx: 0.3 })
    await pageFollowsPointer(main, display, id, x, y)
    const [dx, dy] = [-240, 150]
    await press(main, display, x, y)
    moveHeld(display, x, y, dx, dy)
    // The window follows the held pointer before the button comes up, as the user sees it do.
    await waitFor('the window to follow the held pointer', () => {
      const rect = frameRect(display, id)
      return near(rect.left, before.left + dx) && near(rect.top, before.top + dy)
    }, 10000)
    display.run('xdotool', ['mouseup', '1'])
    const released = await settledRect(display, id)
    assert.ok(near(released.left, before.left + dx) && near(released.top, before.top + dy),
      `moved to ${released.left},${released.top} from ${before.left},${before.top}, not by ${dx},${dy}`)
    // Released: the pointer goes on alone.
    await pageFollowsPointer(main, display, id, x + dx + 60, y + dy + 40)
    const after = await settledRect(display, id)
    assert.deepEqual([after.left, after.top], [released.left, released.top])
  })

  test('a title-bar button clicks without moving the window, even when the pointer moves while pressed', async () => {
    const before = await settledRect(display, id)
    const help = '.toolbox [data-toolbox="help"]'
    // On the icon inside the button: the button's children are no-drag too.
    const { x, y } = await screenPoint(main, display, id, `${help} svg`)
    await pageFollowsPointer(main, display, id, x, y)
    const { clicks } = await pointerSeen(main)
    await press(main, display, x, y)
    moveHeld(display, x, y, 6, 4)
    display.run('xdotool', ['mouseup', '1'])
    await waitFor('the help button\'s click', async () => (await pointerSeen(main)).clicks.length > clicks.length)
    assert.deepEqual((await pointerSeen(main)).clicks.slice(clicks.length), ['help'])
    await host.waitForLine('[窗口] window-ready: 显示 help', 30000)
    const after = await settledRect(display, id)
    assert.deepEqual([after.left, after.top], [before.left, before.top])
  })
  test('the bottom-right corner shows the resize pointer, and a press moved there resizes the window from it', async () => {
    const before = await settledRect(display, id)
    const inner = await main.evaluate(() => [window.innerWidth, window.innerHeight])
    // Two pixels inside the page's own bottom-right corner.
    const border = [before.width - inner[0], before.height - inner[1]]
    const x = before.left + before.width - border[0] / 2 - 2
    const y = before.top + before.height - border[1] / 2 - 2
    await pageFollowsPointer(main, display, id, x, y)
    const pointerShape = () => main.evaluate(() => ({
      edge: document.documentElement.getAttribute('data-velko-resize-edge'),
      cursor: getComputedStyle(document.elementFromPoint(window.innerWidth - 2, window.innerHeight - 2)).cursor,
    }))
    assert.deepEqual(await pointerShape(), { edge: 'se', cursor: 'nwse-resize' })
    const [dx, dy] = [140, 90]
    await press(main, display, x, y)
    moveHeld(display, x, y, dx, dy)
    await waitFor('the window to grow with the held pointer', () => {
      const rect = frameRect(display, id)
      return near(rect.width, before.width + dx) && near(rect.height, before.height + dy)
    }, 10000)
    display.run('xdotool', ['mouseup', '1'])
    const after = await settledRect(display, id)
    assert.deepEqual([after.left, after.top], [before.left, before.top], 'the opposite corner stays put')
    assert.ok(near(after.width, before.width + dx) && near(after.height, before.height + dy),
      `resized to ${after.width}x${after.height} from ${before.width}x${before.height}, not by ${dx},${dy}`)
    // Back inside the page the pointer is the page's own again.
    await pageFollowsPointer(main, display, id, x - 100, y - 100)
    assert.equal((await pointerShape()).edge, null)
  })

  test('the window cannot be made smaller than the size its page holds at', async () => {
    const grown = await settledRect(display, id)
    const inner = await main.evaluate(() => [window.innerWidth, window.innerHeight])
    const border = [grown.width - inner[0], grown.height - inner[1]]
    const x = grown.left + grown.width - border[0] / 2 - 2
    const y = grown.top + grown.height - border[1] / 2 - 2
    await pageFollowsPointer(main, display, id, x, y)
    // Far past the sign-in page's own size (360 x 560, its minimum): the window stops there.
    await press(main, display, x, y)
    moveHeld(display, x, y, -400, -400)
    await waitFor('the page to stop at its minimum', async () => {
      const size = await main.evaluate(() => [window.innerWidth, window.innerHeight])
      return size[0] === 360 && size[1] === 560
    }, 10000)
    display.run('xdotool', ['mouseup', '1'])
    await settledRect(display, id)
    assert.deepEqual(await main.evaluate(() => [window.innerWidth, window.innerHeight]), [360, 560])
  })
})
