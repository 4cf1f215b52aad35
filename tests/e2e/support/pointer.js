// The real pointer, as a hand moves it (xdotool), and the window rectangles it moves and resizes.
'use strict'

const { waitFor } = require('./host')
const { frameRect } = require('./pages')

// A few pixels of slack for the window manager's rounding of a move.
const slack = 3
const near = (a, b) => Math.abs(a - b) <= slack

const pointerTo = (display, x, y) => display.run('xdotool', ['mousemove', String(Math.round(x)), String(Math.round(y))])

// Moves the held pointer by (dx, dy) in ten steps, as a hand does.
function moveHeld(display, x, y, dx, dy) {
  for (let step = 1; step <= 10; step++) pointerTo(display, x + (step * dx) / 10, y + (step * dy) / 10)
}

// The window's rectangle once the window manager has stopped moving it: the same on several reads in a row.
async function settledRect(display, id, what = 'the window to come to rest') {
  let last
  let same = 0
  return waitFor(what, () => {
    const rect = frameRect(display, id)
    same = last && rect.left === last.left && rect.top === last.top && rect.width === last.width && rect.height === last.height ? same + 1 : 0
    last = rect
    return same >= 4 ? rect : null
  }, 10000, 50)
}


// The real pointer on the page of the window titled `title`: page points become screen points through the
// window's place, and each move is waited for until the page has seen it (so a press lands where the page
// thinks).
async function realPointer(page, display, title) {
  const id = await waitFor(`the ${title} window on screen`, () => display.run('wmctrl', ['-l']).split('\n')
    .filter((line) => line.endsWith(` ${title}`)).map((line) => line.split(/\s+/)[0])[0], 20000, 100)
  // The window above every other: the real pointer over another window never reaches its page.
  await waitFor(`the ${title} window on top`, () => {
    const stacking = display.run('xprop', ['-root', '_NET_CLIENT_LIST_STACKING']).match(/0x[0-9a-f]+/gi) ?? []
    if (Number(stacking[stacking.length - 1]) === Number(id)) return true
    display.run('wmctrl', ['-i', '-a', id])
    return false
  }, 20000, 100)
  await page.evaluate(() => {
    window.__e2eSeen = null
    window.addEventListener('mousemove', (event) => { window.__e2eSeen = [event.clientX, event.clientY] }, true)
  })
  const origin = () => {
    const info = display.run('xwininfo', ['-id', id])
    const number = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1])
    return { x: number('Absolute upper-left X'), y: number('Absolute upper-left Y') }
  }
  const to = async (x, y) => {
    const at = origin()
    const sx = Math.round(at.x + x)
    const sy = Math.round(at.y + y)
    // X sends no motion for a move to where the pointer already stands: then there is nothing to wait for.
    const [, cx, cy] = display.run('xdotool', ['getmouselocation']).match(/x:(-?\d+) y:(-?\d+)/).map(Number)
    if (cx === sx && cy === sy) return
    display.run('xdotool', ['mousemove', String(sx), String(sy)])
    let tries = 0
    await waitFor(`the page to see the pointer at ${Math.round(x)},${Math.round(y)}`, async () => {
      const seen = await page.evaluate(() => window.__e2eSeen)
      if (seen && seen[0] === sx - at.x && seen[1] === sy - at.y) return true
      // The main window can still come over a tool window just after signing in: when the page does not
      // see the pointer, the window is raised again and the pointer moved off and back, since a move to
      // where it stands sends nothing.
      if (++tries % 10 === 0) {
        display.run('wmctrl', ['-i', '-a', id])
        display.run('xdotool', ['mousemove', String(sx + 1), String(sy)])
        display.run('xdotool', ['mousemove', String(sx), String(sy)])
      }
      return false
    }, 10000, 20)
  }
  return {
    to,
    // Pressed at one page point, moved in ten steps as a hand does, let go at the other.
    // The middle button pans the view, as the wheel's own press does on a mouse.
    async drag(from, by, button = 1) {
      await to(from.x, from.y)
      display.run('xdotool', ['mousedown', String(button)])
      for (let step = 1; step <= 10; step++) await to(from.x + (by.x * step) / 10, from.y + (by.y * step) / 10)
      display.run('xdotool', ['mouseup', String(button)])
    },
    // One notch of a plain wheel at a page point: away from the user (up) or towards (down).
    async wheel(point, direction) {
      await to(point.x, point.y)
      display.run('xdotool', ['click', direction === 'up' ? '4' : '5'])
    },
    async click(point) {
      await to(point.x, point.y)
      display.run('xdotool', ['click', '1'])
    },
  }
}

module.exports = { slack, near, pointerTo, moveHeld, settledRect, realPointer }
