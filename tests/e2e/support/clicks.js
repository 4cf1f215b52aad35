// Finding and clicking what a user sees: an element by its text, and a click sent only once the element
// stands still and uncovered.
'use strict'

const { waitFor } = require('./host')

// The visible element under `selector` whose text is `text`, once there is one.
function byText(page, selector, text, timeoutMs = 20000) {
  return waitFor(`"${text}" in ${selector}`, async () => {
    const handles = await page.$$(selector)
    for (const handle of handles) {
      const matches = await handle.evaluate((el, want) => el.textContent.trim() === want && el.getClientRects().length > 0, text)
      if (matches) return handle
    }
    return null
  }, timeoutMs, 100)
}

// Where a user would click the element, once they could: its box has not changed between two looks, no
// transition runs on it or on what holds it, and the point at its centre hits the element itself. A dialog
// zooms in from where the last click was and a closing popup still lies over what is below it while it
// fades; on a busy machine both last long enough that a click sent at once lands beside its target (on the
// mask, or on the popup going away) and is lost.
async function stillPoint(handle, what) {
  let last = null
  return waitFor(`${what} to stand still and uncovered`, async () => {
    const now = await handle.evaluate((el) => {
      const box = el.getBoundingClientRect()
      if (!el.isConnected || box.width === 0 || box.height === 0) return null
      const x = box.left + box.width / 2
      const y = box.top + box.height / 2
      const hit = document.elementFromPoint(x, y)
      const moving = document
        .getAnimations()
        .some((a) => a.playState === 'running' && a.effect && a.effect.target && a.effect.target.contains(el))
      const entering = Boolean(el.closest('[class*="-enter-"], [class*="-leave-"]'))
      return { x, y, width: box.width, height: box.height, clear: Boolean(hit) && el.contains(hit) && !moving && !entering }
    })
    const same = now && last && ['x', 'y', 'width', 'height'].every((key) => now[key] === last[key])
    last = now
    return same && now.clear ? now : null
  }, 20000, 50)
}

async function clickStill(page, handle, what = 'the element') {
  const { x, y } = await stillPoint(handle, what)
  await page.mouse.click(x, y)
}

const clickText = async (page, selector, text) => clickStill(page, await byText(page, selector, text), `"${text}"`)

module.exports = { byText, stillPoint, clickStill, clickText }
