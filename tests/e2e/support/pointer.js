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

module.exports = { slack, near, pointerTo, moveHeld, settledRect }
