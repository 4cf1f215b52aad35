// What the window and capture tests do through a page's bridge and read back from the X server: commands,
// recorded application events, windows found by title and JPEG pictures checked with ImageMagick.
'use strict'

const { execFileSync } = require('node:child_process')
const { waitFor } = require('./host')

// A command's outcome as {ok: value} or {error: text}, so failures compare like answers.
const invoke = (page, command, args) =>
  page.evaluate((c, a) => window.__velko.invoke(c, a).then((value) => ({ ok: value }), (error) => ({ error })), command, args)

const emit = (page, event, payload) => page.evaluate((e, p) => window.__velko.emit(e, p), event, payload)

// Keeps every payload of an application event the page receives, from now on.
async function record(page, event) {
  await page.evaluate(async (name) => {
    window.__e2eEvents = window.__e2eEvents || {}
    window.__e2eEvents[name] = []
    await window.__velko.listen(name, (payload) => window.__e2eEvents[name].push(payload))
  }, event)
}

const recorded = (page, event) => page.evaluate((name) => window.__e2eEvents[name], event)

// The first recorded payload that matches, waiting for it.
const awaitRecorded = (page, event, match, timeoutMs = 20000) =>
  waitFor(`event ${event}`, async () => (await recorded(page, event)).find(match), timeoutMs, 100)

// Decimal ids of the windows whose title is exactly title; only those mapped on screen when visible is set.
function windowsTitled(display, title, { visible = false } = {}) {
  const escaped = title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
  try {
    const args = ['search', ...(visible ? ['--onlyvisible'] : []), '--name', `^${escaped}$`]
    const ids = display.run('xdotool', args).split('\n').filter(Boolean)
    // The host keeps a window mapped far off screen until its page has painted: the user does not see it yet.
    return visible ? ids.filter((id) => onScreen(display, id)) : ids
  } catch {
    return []  // xdotool fails when nothing matches
  }
}

function onScreen(display, id) {
  try {
    const info = display.run('xwininfo', ['-id', id])
    const x = Number((info.match(/Absolute upper-left X:\s+(-?\d+)/) || [])[1])
    const y = Number((info.match(/Absolute upper-left Y:\s+(-?\d+)/) || [])[1])
    return x > -10000 && y > -10000
  } catch {
    return false  // the window went away between the search and the look
  }
}

const mapState = (display, id) => (display.run('xwininfo', ['-id', id]).match(/Map State: (\w+)/) || [])[1]

const netWmState = (display, id) => display.run('xprop', ['-id', id, '_NET_WM_STATE'])

// The window's rectangle with the window manager's frame around it, in root coordinates.
function frameRect(display, id) {
  const info = display.run('xwininfo', ['-id', id])
  const number = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1])
  const extents = display.run('xprop', ['-id', id, '_NET_FRAME_EXTENTS']).match(/= (\d+), (\d+), (\d+), (\d+)/)
  const [left, right, top, bottom] = extents ? extents.slice(1).map(Number) : [0, 0, 0, 0]
  return {
    left: number('Absolute upper-left X') - left,
    top: number('Absolute upper-left Y') - top,
    width: number('Width') + left + right,
    height: number('Height') + top + bottom,
  }
}

// A base64 JPEG's bytes checked for the start and end markers, and its size and mean brightness (0..1).
function jpeg(base64) {
  const bytes = Buffer.from(base64, 'base64')
  if (bytes.toString('base64') !== base64) throw new Error('not canonical base64')
  const marked = bytes[0] === 0xff && bytes[1] === 0xd8 && bytes.at(-2) === 0xff && bytes.at(-1) === 0xd9
  const [format, width, height, mean] = execFileSync('identify', ['-format', '%m %w %h %[fx:mean]', 'jpeg:-'], {
    input: bytes,
    encoding: 'utf8',
  }).split(' ')
  return { marked, format, width: Number(width), height: Number(height), mean: Number(mean) }
}

// Counts presses whose drag request the host has answered: the bridge asks the host on mouse-down before
// this listener runs, and the host answers a page's shell calls in order, so a call made here is answered
// after the drag request was dealt with.
const watchHandledPresses = (page) =>
  page.evaluate(() => {
    window.__e2eHandledPresses = 0
    window.addEventListener('mousedown', () => {
      window.__velko.shell('window.label').finally(() => window.__e2eHandledPresses++)
    }, true)
  })

const handledPresses = (page) => page.evaluate(() => window.__e2eHandledPresses)

// Keeps every text the elements under selector show from now on, each change once, so a test can tell
// what a slow cloud made the page show on the way (a state that lasts only until the answer comes).
const watchTexts = (page, selector) =>
  page.evaluate((wanted) => {
    const seen = (window.__e2eTexts = [])
    const note = () => {
      const text = Array.from(document.querySelectorAll(wanted), (el) => el.innerText.replace(/\s+/g, ' ').trim()).join(' | ')
      if (seen[seen.length - 1] !== text) seen.push(text)
    }
    note()
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true })
  }, selector)

const watchedTexts = (page) => page.evaluate(() => window.__e2eTexts.slice())

module.exports = { watchTexts, watchedTexts, watchHandledPresses, handledPresses, invoke, emit, record, recorded, awaitRecorded, windowsTitled, mapState, netWmState, frameRect, jpeg }
