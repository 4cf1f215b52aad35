// The material designer in the real host: a hub client opens it as a plugin does ("plugin:open" with
// `load`, or with a scene's `doc`), and the test draws, undoes, previews, warps and saves as a user does.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { execFile, execFileSync } = require('node:child_process')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { repo, waitFor, startDisplay, startHost, pageFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { invoke, record, awaitRecorded, windowsTitled } = require('../support/pages')
const session = require('../support/session')
const { realPointer } = require('../support/pointer')
const shared = require('../support/clicks')
const { byText } = shared

const smallPng = path.join(os.tmpdir(), `velko-e2e-designer-${process.pid}.png`)
const noisePng = path.join(os.tmpdir(), `velko-e2e-designer-noise-${process.pid}.png`)

async function hubPort(host) {
  const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
  return Number(line.match(/(\d+)$/)[1])
}

function openPlugin(pluginId, port, params) {
  const args = [path.join(repo, 'tools', 'open-plugin.js'), pluginId, '--port', String(port)]
  if (params !== undefined) args.push('--params', JSON.stringify(params))
  return new Promise((resolve, reject) => {
    execFile(process.execPath, args, (error, stdout, stderr) => (error ? reject(new Error(stderr || error.message)) : resolve(stdout)))
  })
}

// A document of a megabyte does not fit on a command line: a hub client sends it as a plugin would.
function openOverHub(pluginId, port, params) {
  const WebSocket = require('ws')
  const socket = new WebSocket(`ws://127.0.0.1:${port}/`)
  return new Promise((resolve, reject) => {
    socket.once('error', reject)
    socket.once('open', () => socket.send(JSON.stringify({ type: 'plugin:open', pluginId, params }), (error) => (socket.close(), error ? reject(error) : resolve())))
  })
}

// The centre of the element once it stands still and nothing covers it. Looser than the shared rule in
// support/clicks.js: a hit on what holds the element counts too, and running animations do not hold it back.
async function stillPoint(handle, what) {
  let last = null
  return waitFor(`${what} to stand still`, async () => {
    const now = await handle.evaluate((el) => {
      const box = el.getBoundingClientRect()
      if (!el.isConnected || box.width === 0 || box.height === 0) return null
      const x = box.left + box.width / 2
      const y = box.top + box.height / 2
      const hit = document.elementFromPoint(x, y)
      return { x, y, width: box.width, height: box.height, clear: Boolean(hit) && (el.contains(hit) || hit.contains(el)) }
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

// Popups and their options: the shared rule, which also waits for their entering animations to end.
const clickText = shared.clickText

const propsTitle = (page) => page.$eval('[data-designer-panel="properties"]', (el) => {
  const title = el.querySelector('[data-designer="props-title"]')
  return title ? title.textContent.trim() : ''
})

const waitTitle = (page, want) => waitFor(`the properties title "${want}"`, async () => (await propsTitle(page)) === want, 20000, 50)

const textContent = (page) => page.$eval('[data-designer-panel="properties"] textarea', (el) => el.value)

const layerKinds = (page) => page.$$eval('[data-layer-kind]', (rows) => rows.map((row) => row.getAttribute('data-layer-kind')))

async function press(page, keys) {
  const [key, ...held] = keys.slice().reverse()
  for (const k of held.reverse()) await page.keyboard.down(k)
  await page.keyboard.press(key)
  for (const k of held.reverse()) await page.keyboard.up(k)
}

async function typeInto(page, selector, text) {
  const input = await waitFor(`input ${selector}`, () => page.$(selector), 20000, 100)
  await clickStill(page, input, `input ${selector}`)
  await press(page, ['Control', 'KeyA'])
  await page.keyboard.type(text)
  await waitFor(`"${text}" in ${selector}`, () => input.evaluate((el, want) => el.value === want, text), 20000, 50)
}

// Types a number into the property field after the label, then leaves it so the field applies it.
async function setNumber(page, label, value) {
  const input = await waitFor(`the field ${label}`, () =>
    page.evaluateHandle((want) => {
      const labels = [...document.querySelectorAll('[data-designer-panel="properties"] label')]
      const found = labels.find((el) => el.textContent.trim() === want)
      return found ? found.nextElementSibling.querySelector('input') : null
    }, label).then((h) => (h.asElement() ? h : null)), 20000, 100)
  await clickStill(page, input, `the field ${label}`)
  await press(page, ['Control', 'KeyA'])
  await page.keyboard.type(String(value))
  await page.keyboard.press('Enter')
}

const toastShown = (page, text) => byText(page, '.t-message', text)

async function designerFor(host, port, params) {
  if (params && JSON.stringify(params).length > 64 * 1024) await openOverHub('material-designer', port, params)
  else await openPlugin('material-designer', port, params)
  const page = await pageFor(host, 'material-designer')
  await waitFor('the designer canvas', () => page.$('#materialDesignerView canvas'), 20000, 100)
  return page
}

const dialogShown = (page) => page.$$eval('.t-dialog', (all) => all.some((el) => el.getClientRects().length > 0)).catch(() => false)

// The designer's window is gone once its page is: the window's X title follows its page's title, which
// never names the designer, so a search by title finds nothing even while the window is open.
const designerGone = (page) => page.isClosed()

// Closes the window with its own close button, as a user does. A changed design asks first: the answer
// is "不保存" unless the test says otherwise.
async function closeDesigner(host, display, page) {
  // The window goes while the click is still being delivered: the page's end is what is waited for.
  await clickStill(page, await page.$('[data-toolbox="close"]'), 'the close button').catch(() => undefined)
  const asked = await waitFor('the window to go or the unsaved question', async () => {
    if (designerGone(page)) return 'gone'
    return (await dialogShown(page)) ? 'asked' : null
  }, 20000, 100)
  if (asked === 'asked') await clickText(page, '.t-dialog button', '不保存').catch(() => undefined)
  await waitFor('the designer window to go', () => designerGone(page), 20000, 100)
}

// The real pointer: page coordinates are the window's client coordinates (the window draws its own frame).
function designerWindow(display) {
  const [id] = windowsTitled(display, '素材设计器', { visible: true })
  assert.ok(id, 'the designer window on the screen')
  return id
}

function toScreen(display, id, { x, y }) {
  const info = display.run('xwininfo', ['-id', id])
  const left = Number(info.match(/Absolute upper-left X:\s+(-?\d+)/)[1])
  const top = Number(info.match(/Absolute upper-left Y:\s+(-?\d+)/)[1])
  return { x: Math.round(left + x), y: Math.round(top + y) }
}

const xdo = (display, ...args) => display.run('xdotool', args.map(String))

// The pointer at a page point, once the page has seen it there.
async function pointerAt(page, display, id, point) {
  await page.evaluate(() => {
    if (window.__e2eMove) return
    window.__e2eMove = null
    window.addEventListener('pointermove', (event) => { window.__e2eMove = [event.clientX, event.clientY] }, true)
  })
  const screen = toScreen(display, id, point)
  await waitFor(`the page to see the pointer at ${point.x},${point.y}`, async () => {
    xdo(display, 'mousemove', screen.x, screen.y)
    const seen = await page.evaluate(() => window.__e2eMove)
    return seen && Math.abs(seen[0] - point.x) <= 1 && Math.abs(seen[1] - point.y) <= 1
  }, 10000, 100)
  return screen
}

const zoomPercent = (page) => page.$eval('[data-designer="zoom"]', (el) => Number.parseInt(el.textContent, 10))

// The centre of an overlay handle, in page coordinates.
const handleAt = (page, selector) => page.$eval(selector, (el) => {
  const r = el.getBoundingClientRect()
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 }
})

// The value shown in the property field after the label.
const fieldValue = (page, label) => page.evaluate((want) => {
  const labels = [...document.querySelectorAll('[data-designer-panel="properties"] label')]
  const found = labels.find((el) => el.textContent.trim() === want)
  const input = found && found.nextElementSibling.querySelector('input')
  return input ? input.value : null
}, label)

// The accepted value comes back boxed while waiting: a field that is waited for to read 0 is found too.
const waitField = (page, label, accept, what) => waitFor(`${label} ${what}`, async () => {
  const value = await fieldValue(page, label)
  return value !== null && accept(Number(value)) ? [Number(value)] : null
}, 20000, 50).then(([value]) => value)


// Where a point of the design (canvas units) lies in the page: the checkerboard is the frame's box.
async function designPoint(page, x, y) {
  const frame = await (await page.$('.designer__checker')).boundingBox()
  const scale = frame.width / 1920
  return { x: frame.x + x * scale, y: frame.y + y * scale, scale }
}

async function addAt(page, kind, title, x, y, size) {
  await clickStill(page, await page.$(`[data-designer-add="${kind}"]`), `the ${kind} button`)
  await waitTitle(page, title)
  await setNumber(page, 'X', x)
  await setNumber(page, 'Y', y)
  if (size) {
    await setNumber(page, '宽', size[0])
    await setNumber(page, '高', size[1])
  }
  await waitField(page, 'X', (v) => v === x, `at ${x}`)
  await waitField(page, 'Y', (v) => v === y, `at ${y}`)
}

const quadCorner = (page, i) => page.$eval(`[data-quad-corner="${i}"]`, (el) => {
  const r = el.getBoundingClientRect()
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 }
})

// A new 600 x 300 rectangle at 600, 300 (its centre at 900, 450) turned with the pointer by the box's
// rotate point, just outside its top-right corner past the overlay's handle.
async function rectTurnedByHandle(page, pointer) {
  await addAt(page, 'Rect', 'Rect 属性', 600, 300, [600, 300])
  const topRight = await waitFor('the overlay', () => page.$('[data-quad-corner="1"]').then((h) => (h ? quadCorner(page, 1) : null)), 20000, 50)
  await pointer.drag({ x: topRight.x + 8, y: topRight.y - 8 }, { x: 30, y: 90 })
  const turned = await waitField(page, '旋转', (v) => v !== 0, 'turned by the handle')
  assert.ok(Math.abs(turned) >= 10, `rotated by ${turned}`)
}

// Where the top ruler marks the selection: the first and last columns of its band tinted blue.
const rulerMark = (page) => page.$eval('#materialDesignerView canvas[data-designer="rulers"]', (canvas) => {
  const ratio = canvas.width / canvas.getBoundingClientRect().width
  const row = canvas.getContext('2d').getImageData(0, Math.round(2 * ratio), canvas.width, 1).data
  let first = -1
  let last = -1
  for (let x = 0; x < canvas.width; x++) {
    const [r, g, b] = [row[x * 4], row[x * 4 + 1], row[x * 4 + 2]]
    if (b > r + 60 && b > g + 30) {
      if (first < 0) first = x
      last = x
    }
  }
  return first < 0 ? null : { left: first / ratio, right: (last + 1) / ratio }
})

// The top ruler's band right of its corner square, as a string of its pixels: its ticks and labels.
const topRuler = (page) => page.$eval('#materialDesignerView canvas[data-designer="rulers"]', (canvas) => {
  const ratio = canvas.width / canvas.getBoundingClientRect().width
  const band = Math.round(20 * ratio)
  return Array.from(canvas.getContext('2d').getImageData(band, 0, canvas.width - band, band).data).join(',')
})

// Every pixel of a 5 x 5 patch around a page point in the layer the elements are drawn on.
const elementPatch = (page, point) => page.evaluate(({ x, y }) => {
  const canvas = document.querySelector('#materialDesignerView .leafer-canvas-view')
  const box = canvas.getBoundingClientRect()
  const ratio = canvas.width / box.width
  const data = canvas.getContext('2d').getImageData(Math.round((x - box.left) * ratio) - 2, Math.round((y - box.top) * ratio) - 2, 5, 5).data
  const pixels = []
  for (let i = 0; i < data.length; i += 4) pixels.push([data[i], data[i + 1], data[i + 2], data[i + 3]])
  return pixels
}, point)

const isWhite = ([r, g, b, a]) => r > 240 && g > 240 && b > 240 && a > 240

// The pixels of the layer the elements are drawn on between two page points, as one string.
const elementRegion = (page, from, to) => page.evaluate(({ from, to }) => {
  const canvas = document.querySelector('#materialDesignerView .leafer-canvas-view')
  const box = canvas.getBoundingClientRect()
  const ratio = canvas.width / box.width
  const x = Math.round((from.x - box.left) * ratio)
  const y = Math.round((from.y - box.top) * ratio)
  const width = Math.round((to.x - from.x) * ratio)
  const height = Math.round((to.y - from.y) * ratio)
  return Array.from(canvas.getContext('2d').getImageData(x, y, width, height).data).join(',')
}, { from, to })

// A canvas point (in design pixels) on the page, through the checkerboard that lies under the frame.
async function framePoint(page, x, y) {
  const frame = await (await page.$('.designer__checker')).boundingBox()
  const scale = frame.width / 1920
  return { x: Math.round(frame.x + x * scale), y: Math.round(frame.y + y * scale) }
}

async function addRectAt(page, x, y, width, height) {
  await clickStill(page, await page.$('[data-designer-add="Rect"]'), 'the rectangle button')
  await waitTitle(page, 'Rect 属性')
  await setNumber(page, 'X', x)
  await setNumber(page, 'Y', y)
  await setNumber(page, '宽', width)
  await setNumber(page, '高', height)
}

describe('the material designer', () => {
  let display
  let cloud
  let host
  let main
  let port

  before(async () => {
    execFileSync('convert', ['-size', '8x8', 'xc:#3366cc', smallPng])
    // Noise does not compress: a picture of a little over a megabyte.
    execFileSync('convert', ['-size', '600x600', 'xc:', '+noise', 'Random', '-depth', '8', noisePng])
    display = await startDisplay()
    cloud = await startCloud()
    host = await startHost(display, { standins: true, env: { TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await session.signInThroughHost(main)
    // The main window comes up after the sign-in: a designer opened before it would end up beneath it.
    await waitFor('the main window on screen', () => windowsTitled(display, 'Velko Sports', { visible: true }).length > 0, 30000, 100)
    port = await hubPort(host)
  })

  after(async () => {
    if (host) await host.stop()
    if (cloud) await cloud.stop()
    if (display) await display.stop()
    fs.rmSync(smallPng, { force: true })
    fs.rmSync(noisePng, { force: true })
  })

  test('opens a local material by its id, and a scene document with a large picture', async () => {
    const doc = { name: '比分条甲', mtrType: 'score_bar', x: 0, y: 0, width: 200, height: 40, elements: [{ type: 'rect', x: 0, y: 0, width: 200, height: 40 }], animationClips: [], groups: [] }
    const saved = await invoke(main, 'save_material', { id: 'e2e-local-1', name: '比分条甲', mtrType: 'score_bar', doc })
    assert.ok(saved.ok, JSON.stringify(saved))
    let page = await designerFor(host, port, { load: 'e2e-local-1' })
    await waitFor('the material name', () => page.$eval('[data-designer="name"] input', (el) => el.value === '比分条甲'), 20000, 100)
    await closeDesigner(host, display, page)

    const url = 'data:image/png;base64,' + fs.readFileSync(noisePng).toString('base64')
    assert.ok(url.length > 1_100_000, `the picture is ${url.length} characters`)
    const sceneDoc = { ...doc, name: '场景素材', elements: [{ type: 'image', x: 0, y: 0, width: 300, height: 300, url }, { type: 'text', x: 10, y: 10, width: 100, height: 30, text: '主队' }] }
    page = await designerFor(host, port, { load: '11', doc: sceneDoc })
    await waitFor('the scene document layers', async () => {
      const kinds = await layerKinds(page)
      return kinds.includes('Image') && kinds.includes('Text')
    }, 30000, 100)
    await waitFor('the scene name', () => page.$eval('[data-designer="name"] input', (el) => el.value === '场景素材'), 20000, 100)
    await closeDesigner(host, display, page)
  })

  test('undo removes an added picture and brings back the text selection; redo selects the picture again', async () => {
    const page = await designerFor(host, port)
    await clickStill(page, await page.$('[data-designer-add="Text"]'), 'the text button')
    await waitTitle(page, 'Text 属性')
    const [chooser] = await Promise.all([page.waitForFileChooser(), clickStill(page, await page.$('[data-designer-add="Image"]'), 'the image button')])
    await chooser.accept([smallPng])
    await waitTitle(page, '图片 属性')
    await press(page, ['Control', 'KeyZ'])
    await waitFor('the picture row to go', async () => !(await layerKinds(page)).includes('Image'), 20000, 50)
    await waitTitle(page, 'Text 属性')
    await press(page, ['Control', 'Shift', 'KeyZ'])
    await waitFor('the picture row back', async () => (await layerKinds(page)).includes('Image'), 20000, 50)
    await waitTitle(page, '图片 属性')
    await closeDesigner(host, display, page)
  })

  test('a delete during the data preview never reaches the design or its history', async () => {
    const page = await designerFor(host, port)
    await clickStill(page, await page.$('[data-designer-add="Text"]'), 'the text button')
    await waitTitle(page, 'Text 属性')
    await shared.clickStill(page, await page.$('[data-designer="binding"] input'), 'the binding select')
    await clickText(page, '.t-select-option', '主队队名')
    await waitTitle(page, 'Text 属性（主队队名）')
    await clickText(page, 'button', '数据预览')
    await byText(page, 'button', '退出预览')
    await press(page, ['Delete'])
    await clickText(page, 'button', '退出预览')
    await byText(page, 'button', '数据预览')
    // Undo goes back to before the binding, with the text selected: its content is its own, never the sample.
    await press(page, ['Control', 'KeyZ'])
    await waitTitle(page, 'Text 属性')
    assert.equal(await textContent(page), '文本')
    await press(page, ['Control', 'Shift', 'KeyZ'])
    await waitTitle(page, 'Text 属性（主队队名）')
    assert.equal(await textContent(page), '文本')
    await closeDesigner(host, display, page)
  })

  test('a named design is saved with a thumbnail', async () => {
    const page = await designerFor(host, port)
    await clickStill(page, await page.$('[data-designer-add="Rect"]'), 'the rectangle button')
    await waitTitle(page, 'Rect 属性')
    await typeInto(page, '[data-designer="name"] input', '新比分条')
    await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
    await toastShown(page, '模板已保存')
    const listed = await invoke(main, 'list_materials', {})
    const entry = listed.ok.find((item) => item.name === '新比分条')
    assert.ok(entry, 'the material is listed')
    assert.match(entry.thumbnail, /^data:image\/png;base64,./)
    assert.match(entry.id, /^[0-9a-z]{14,}$/)
    await closeDesigner(host, display, page)
  })

  test('a scene design goes back to the scene and the window closes; a reloaded page cannot read it again', async () => {
    await record(main, 'designer-material-saved')
    const doc = { name: '场景', mtrType: 'score_bar', x: 0, y: 0, width: 100, height: 40, elements: [{ type: 'rect', x: 0, y: 0, width: 100, height: 40 }], animationClips: [], groups: [] }
    let page = await designerFor(host, port, { load: '11', doc })
    // The document is one group (its own box) holding the rectangle.
    await waitFor('the scene layers', async () => (await layerKinds(page)).join() === 'Group,Rect', 20000, 100)
    await page.reload()
    await byText(page, '.t-dialog__header', '素材内容解析失败')
    // The alert is modal: it is dismissed before the window can be closed.
    await clickText(page, '.t-dialog button', '知道了')
    await waitFor('the alert to go', () => page.$$eval('.t-dialog', (all) => all.every((el) => el.getClientRects().length === 0)), 20000, 50)
    await closeDesigner(host, display, page)

    page = await designerFor(host, port, { load: '11', doc })
    // The document is one group (its own box) holding the rectangle.
    await waitFor('the scene layers', async () => (await layerKinds(page)).join() === 'Group,Rect', 20000, 100)
    await typeInto(page, '[data-designer="name"] input', '  场景改  ')
    await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
    const payload = await awaitRecorded(main, 'designer-material-saved', () => true)
    assert.equal(payload.id, '11')
    assert.equal(payload.doc.name, '场景改')
    assert.ok(Array.isArray(payload.doc.elements))
    await waitFor('the designer window to go', () => designerGone(page), 20000, 100)
  })

  // What the canvas shows where a white rectangle was added: white in the layer the elements are drawn on,
  // and white on the display itself (the window as the X server holds it), not only handles and the frame.
  test('an added rectangle is drawn: white pixels in the canvas and on the screen where it lies', async () => {
    const page = await designerFor(host, port)
    await clickStill(page, await page.$('[data-designer-add="Rect"]'), 'the rectangle button')
    await waitTitle(page, 'Rect 属性')
    await setNumber(page, 'X', 100)
    await setNumber(page, 'Y', 100)
    await setNumber(page, '宽', 1000)
    await setNumber(page, '高', 500)
    // The checkerboard lies under the frame: its box is the frame's place on the screen.
    const frame = await (await page.$('.designer__checker')).boundingBox()
    const scale = frame.width / 1920
    const inside = { x: Math.round(frame.x + 600 * scale), y: Math.round(frame.y + 350 * scale) }
    const outside = { x: Math.round(frame.x + 1500 * scale), y: Math.round(frame.y + 900 * scale) }
    // Every pixel of a 5 x 5 patch around a point, per canvas of the drawing, as [red, green, blue, alpha].
    const patch = (point) => page.evaluate(({ x, y }) => [...document.querySelectorAll('#materialDesignerView .leafer-canvas-view')].map((canvas) => {
      const box = canvas.getBoundingClientRect()
      const ratio = canvas.width / box.width
      const data = canvas.getContext('2d').getImageData(Math.round((x - box.left) * ratio) - 2, Math.round((y - box.top) * ratio) - 2, 5, 5).data
      const pixels = []
      for (let i = 0; i < data.length; i += 4) pixels.push([data[i], data[i + 1], data[i + 2], data[i + 3]])
      return pixels
    }), point)
    const white = ([r, g, b, a]) => r > 240 && g > 240 && b > 240 && a > 240
    await waitFor('white pixels in the element layer', async () => (await patch(inside))[0].every(white), 20000, 50)
    assert.ok(!(await patch(outside)).some((pixels) => pixels.some(white)), 'white past the rectangle')
    // The screen: the window raised over the main window, one pixel read back from the X server.
    const id = display.run('wmctrl', ['-l']).split('\n').filter((line) => line.endsWith(' 素材设计器')).map((line) => line.split(/\s+/)[0])[0]
    assert.ok(id, 'the designer window on the screen')
    display.run('wmctrl', ['-i', '-a', id])
    const screenPixel = ({ x, y }) => display.run('import', ['-window', id, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'])
    await waitFor('white on the screen', async () => /#FFFFFF/i.test(screenPixel(inside)), 20000, 100)
    assert.doesNotMatch(screenPixel(outside), /#FFFFFF/i)
    await closeDesigner(host, display, page)
  })

  test('a warped rectangle is picked inside its quad, outside its old box', async () => {
    const page = await designerFor(host, port)
    await clickStill(page, await page.$('[data-designer-add="Rect"]'), 'the rectangle button')
    await waitTitle(page, 'Rect 属性')
    // Near the frame's top-left, so the dragged corner stays on the canvas (the frame clips what lies past it).
    await setNumber(page, 'X', 100)
    await setNumber(page, 'Y', 100)
    await setNumber(page, '宽', 1000)
    await setNumber(page, '高', 500)
    await clickStill(page, await page.$('[data-designer="quad-editing"]'), 'the warp switch')
    const corner = await waitFor('the corner handle', () => page.$('[data-quad-corner="2"]'), 20000, 50)
    const from = await stillPoint(corner, 'the corner handle')
    await page.mouse.move(from.x, from.y)
    await page.mouse.down()
    await page.mouse.move(from.x + 60, from.y + 40, { steps: 5 })
    await page.mouse.move(from.x + 120, from.y + 80, { steps: 5 })
    await page.mouse.up()
    // The handles are drawn again as the quad changes: the corner is looked up anew each time.
    await waitFor('the quad to follow', async () => {
      const now = await page.$eval('[data-quad-corner="2"]', (el) => { const r = el.getBoundingClientRect(); return { left: r.left, width: r.width } })
      return Math.abs(now.left + now.width / 2 - (from.x + 120)) < 3
    }, 20000, 50)
    // Away from everything: the selection goes.
    const stage = await page.$('.designer__stage')
    const box = await stage.boundingBox()
    await page.mouse.click(box.x + 8, box.y + box.height - 8)
    await waitFor('nothing selected', async () => (await propsTitle(page)) === '', 20000, 50)
    // Along the diagonal towards the moved corner, past the old corner.
    await page.mouse.click(from.x + 40, from.y + 27)
    await waitTitle(page, 'Rect 属性')
    await closeDesigner(host, display, page)
  })
  test('a changed design asks before the close button or another opening replaces it', async () => {
    const doc = { name: '留存素材', mtrType: 'score_bar', x: 0, y: 0, width: 200, height: 40, elements: [{ type: 'rect', x: 0, y: 0, width: 200, height: 40 }], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-unsaved-1', name: '留存素材', mtrType: 'score_bar', doc })).ok)
    let page = await designerFor(host, port)
    await clickStill(page, await page.$('[data-designer-add="Rect"]'), 'the rectangle button')
    await waitTitle(page, 'Rect 属性')
    // Cancel keeps the window and the design.
    await clickStill(page, await page.$('[data-toolbox="close"]'), 'the close button')
    await byText(page, '.t-dialog button', '不保存')
    await byText(page, '.t-dialog button', '保存')
    await clickText(page, '.t-dialog button', '取消')
    await waitFor('the question to go', async () => !(await dialogShown(page)), 20000, 50)
    assert.equal(designerGone(page), false, 'the window stayed')
    assert.deepEqual(await layerKinds(page), ['Rect'])
    // Another material asked for while the design is changed: saving first keeps it, then the other opens.
    await typeInto(page, '[data-designer="name"] input', '留存新作')
    await openPlugin('material-designer', port, { load: 'e2e-unsaved-1' })
    await clickText(page, '.t-dialog button', '保存')
    await toastShown(page, '模板已保存')
    await waitFor('the asked material', () => page.$eval('[data-designer="name"] input', (el) => el.value === '留存素材'), 20000, 100)
    const listed = await invoke(main, 'list_materials', {})
    assert.ok(listed.ok.some((item) => item.name === '留存新作'), 'the changed design was saved')
    // Nothing changed since it opened: the close button closes at once.
    await clickStill(page, await page.$('[data-toolbox="close"]'), 'the close button').catch(() => undefined)
    await waitFor('the designer window to go without a question', async () => {
      if (designerGone(page)) return true
      assert.equal(await dialogShown(page), false, 'an unchanged design asked')
      return false
    }, 20000, 100)
    // "不保存" lets the change go.
    page = await designerFor(host, port)
    await clickStill(page, await page.$('[data-designer-add="Rect"]'), 'the rectangle button')
    await waitTitle(page, 'Rect 属性')
    await clickStill(page, await page.$('[data-toolbox="close"]'), 'the close button')
    // The window goes while the click is still being delivered.
    await clickText(page, '.t-dialog button', '不保存').catch(() => undefined)
    await waitFor('the designer window to go', () => designerGone(page), 20000, 100)
  })

  // The second request for the same material sets the same location hash, which alone never reaches the page.
  test('the same material asked for again after "取消" asks again; a request without a load opens a new design', async () => {
    const doc = { name: '再问素材', mtrType: 'score_bar', x: 0, y: 0, width: 200, height: 40, elements: [{ type: 'rect', x: 0, y: 0, width: 200, height: 40 }], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-again-1', name: '再问素材', mtrType: 'score_bar', doc })).ok)
    const page = await designerFor(host, port, { load: 'e2e-again-1' })
    await waitFor('the material name', () => page.$eval('[data-designer="name"] input', (el) => el.value === '再问素材'), 20000, 100)
    const opened = await waitFor('the material\'s layers', async () => {
      const kinds = await layerKinds(page)
      return kinds.includes('Rect') ? kinds : null
    }, 20000, 100)
    const changeDesign = async () => {
      await clickStill(page, await page.$('[data-designer-add="Star"]'), 'the star button')
      await waitTitle(page, '星形 属性')
    }
    const answer = async (button) => {
      await byText(page, '.t-dialog button', button)
      await clickText(page, '.t-dialog button', button)
      await waitFor('the question to go', async () => !(await dialogShown(page)), 20000, 50)
    }
    await changeDesign()
    await openPlugin('material-designer', port, { load: 'e2e-again-1' })
    await answer('取消')
    assert.ok((await layerKinds(page)).includes('Star'), 'the change is kept')
    await openPlugin('material-designer', port, { load: 'e2e-again-1' })
    await answer('不保存')
    await waitFor('the material as it was stored', async () => JSON.stringify(await layerKinds(page)) === JSON.stringify(opened), 20000, 100)
    // No load while a material is open: a new design, once the change is let go.
    await changeDesign()
    await openPlugin('material-designer', port)
    await answer('不保存')
    await waitFor('a new, empty design', async () => (await layerKinds(page)).length === 0 &&
      (await page.$eval('[data-designer="name"] input', (el) => el.value)) === '', 20000, 100)
    await closeDesigner(host, display, page)
  })

  // A hub client's request whose load is an object or a list is no material id: the main page refuses
  // it with one log line each, where an object whose toString is no function used to throw.
  test('a plugin:open whose load is an object or a list is refused with one log line, without a page error', async () => {
    const lines = []
    const errors = []
    const onConsole = (message) => lines.push(message.text())
    const onError = (error) => errors.push(error.message)
    main.on('console', onConsole)
    main.on('pageerror', onError)
    try {
      await openOverHub('material-designer', port, { load: { toString: '1' } })
      await openOverHub('material-designer', port, { load: ['1'] })
      const refused = () => lines.filter((line) => line.includes('plugin:open-request for material-designer refused'))
      await waitFor('both requests refused in the log', () => refused().length >= 2, 20000, 50)
      assert.equal(refused().length, 2)
      assert.deepEqual(errors, [])
    } finally {
      main.off('console', onConsole)
      main.off('pageerror', onError)
    }
  })

  // Earlier builds saved every path with a size of 0; the canvas measures a path from its points.
  test('a path keeps its size through save and reopen, and an older path saved with 0 is measured', async () => {
    const square = 'M 0 0 L 100 0 L 100 100 L 0 100 Z'
    const doc = { name: '旧路径', mtrType: 'other', x: 0, y: 0, width: 1920, height: 1080, elements: [
      { type: 'path', x: 300, y: 200, width: 0, height: 0, pathData: square, fill: { type: 'solid', color: '#ffffff' } },
    ], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-old-path', name: '旧路径', mtrType: 'other', doc })).ok)
    const page = await designerFor(host, port, { load: 'e2e-old-path' })
    const row = await waitFor('the path\'s layer row', () => page.$('[data-layer-kind="Path"]'), 20000, 100)
    await clickStill(page, row, 'the path\'s layer row')
    await waitTitle(page, '路径 属性')
    await waitField(page, '宽', (v) => v === 100, 'measured from its points')
    await waitField(page, '高', (v) => v === 100, 'measured from its points')
    await clickStill(page, await page.$('[data-designer-add="Path"]'), 'the path button')
    await waitTitle(page, '路径 属性')
    await waitFor('the new path listed', async () => (await page.$$('[data-layer-kind="Path"]')).length === 2, 20000, 50)
    await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
    await toastShown(page, '模板已保存')
    const loaded = await invoke(main, 'load_material', { id: 'e2e-old-path' })
    const paths = []
    const walk = (elements) => elements.forEach((el) => (el.type === 'path' ? paths.push(el) : walk(el.children ?? [])))
    walk(loaded.ok.elements)
    assert.deepEqual(paths.map((el) => [el.width, el.height]), [[100, 100], [100, 100]])
    await closeDesigner(host, display, page)
  })

  // A warped element at rest over the transparent board: every pixel inside its quad is drawn whole, with
  // no lighter line where the warp's triangles meet, a shape as well as a picture, turned or not. A
  // translucent one (its own opacity, a translucent fill, a picture with alpha) shows no darker line
  // either, where neighbouring triangles overlap and would cover their shared strip twice.
  test('warped rectangles and pictures, turned or not, opaque or translucent, show no seam inside their quads', async () => {
    const picture = (alpha) => main.evaluate((a) => {
      const canvas = document.createElement('canvas')
      canvas.width = 64
      canvas.height = 64
      const context = canvas.getContext('2d')
      context.fillStyle = `rgba(255,255,255,${a})`
      context.fillRect(0, 0, 64, 64)
      return canvas.toDataURL('image/png')
    }, alpha)
    const white = await picture(1)
    const halfWhite = await picture(0.5)
    // One corner dragged far out: the warp's cells are many, and their triangles thin.
    const quad = [0, 0, 1, 0.05, 2.4, 1.7, 0.05, 1]
    const solid = { type: 'rect', fill: { type: 'solid', color: '#ffffff' } }
    // Each row: what, the layer kind, the element, its rotation, and the alpha its inside shows (0..255).
    const kinds = [
      ['a rectangle', 'Rect', solid, 0, 255],
      ['a turned rectangle', 'Rect', solid, 0.25, 255],
      ['a turned picture', 'Image', { type: 'image', url: white }, -0.25, 255],
      ['a rectangle at half opacity', 'Rect', { ...solid, opacity: 0.5 }, 0, 128],
      ['a turned rectangle with a translucent fill', 'Rect', { type: 'rect', fill: { type: 'solid', color: 'rgba(255,255,255,0.5)' } }, 0.25, 128],
      ['a turned picture with alpha', 'Image', { type: 'image', url: halfWhite }, -0.25, 128],
      ['a picture with alpha at half opacity', 'Image', { type: 'image', url: halfWhite, opacity: 0.5 }, 0, 64],
      ['a rectangle with a translucent gradient', 'Rect', { type: 'rect', fill: { type: 'linear', from: 'left', to: 'right', stops: [
        { offset: 0, color: 'rgba(255,255,255,0.5)' }, { offset: 1, color: 'rgba(255,255,255,0.5)' }] } }, 0, 128],
      ['a turned box at half opacity', 'Box', { type: 'box', fill: { type: 'solid', color: '#ffffff' }, opacity: 0.5, children: [] }, 0.25, 128],
    ]
    // Every row is looked at before the verdict: one seam does not hide another.
    const seams = []
    for (const [index, [what, kind, element, rotation, alpha]] of kinds.entries()) {
      const geometry = { x: 700, y: 200, width: 380, height: 260, rotation, quad }
      const doc = { name: '无缝透视', mtrType: 'other', x: 0, y: 0, width: 1920, height: 1080, elements: [{ ...element, ...geometry }], animationClips: [], groups: [] }
      assert.ok((await invoke(main, 'save_material', { id: 'e2e-warp-seam', name: '无缝透视', mtrType: 'other', doc })).ok)
      const page = await designerFor(host, port, { load: 'e2e-warp-seam' })
      await waitFor(`${what} listed`, () => page.$(`[data-layer-kind="${kind}"]`), 20000, 100)
      // The element's pixels on the canvas, and among them those not drawn as the element is (white at the
      // row's alpha), lighter or darker, though such pixels lie on both sides of them, across or along,
      // away from its smoothed outline: a line inside the element. Where the triangles are small on the
      // screen their overlapping strips may nearly meet: the sides are looked for a few pixels away.
      const flawed = () => page.evaluate((want) => {
        const canvas = document.querySelector('#materialDesignerView .leafer-canvas-view')
        const { width, height } = canvas
        const data = canvas.getContext('2d').getImageData(0, 0, width, height).data
        const white = (at) => data[at] > 245 && data[at + 1] > 245 && data[at + 2] > 245
        const whole = (x, y) => {
          if (x < 0 || y < 0 || x >= width || y >= height) return false
          const at = (y * width + x) * 4
          return white(at) && Math.abs(data[at + 3] - want) <= 5
        }
        const nearOutside = (x, y) => {
          for (let dy = -3; dy <= 3; dy++) {
            for (let dx = -3; dx <= 3; dx++) {
              const [px, py] = [x + dx, y + dy]
              if (px < 0 || py < 0 || px >= width || py >= height || data[(py * width + px) * 4 + 3] < want / 2) return true
            }
          }
          return false
        }
        const side = (x, y, dx, dy) => {
          for (let k = 1; k <= 6; k++) if (whole(x + k * dx, y + k * dy)) return true
          return false
        }
        const bad = []
        let drawn = 0
        let element = 0
        const box = { x0: width, y0: height, x1: 0, y1: 0 }
        for (let y = 0; y < height; y++) {
          for (let x = 0; x < width; x++) {
            const at = (y * width + x) * 4
            if (white(at) && data[at + 3] >= want / 2) {
              element++
              Object.assign(box, { x0: Math.min(box.x0, x), y0: Math.min(box.y0, y), x1: Math.max(box.x1, x), y1: Math.max(box.y1, y) })
            }
            if (whole(x, y)) {
              drawn++
              continue
            }
            // Inside: whole pixels on both sides, and no pixel of the outside (the smoothed outline) near.
            const across = side(x, y, -1, 0) && side(x, y, 1, 0)
            const along = side(x, y, 0, -1) && side(x, y, 0, 1)
            if ((across || along) && !nearOutside(x, y)) bad.push(`${x},${y}:${data[at + 3]}`)
          }
        }
        // Where the element shows on the page, for a screenshot of it over the board.
        const rect = canvas.getBoundingClientRect()
        const [sx, sy] = [rect.width / width, rect.height / height]
        const shown = { x: rect.left + box.x0 * sx, y: rect.top + box.y0 * sy, width: (box.x1 - box.x0 + 1) * sx, height: (box.y1 - box.y0 + 1) * sy }
        return { element, drawn, bad: bad.length, sample: bad.slice(0, 5), shown }
      }, alpha)
      const drawn = await waitFor(`${what} drawn`, async () => {
        const now = await flawed()
        return now.element > 2000 ? now : null
      }, 20000, 100)
      if (process.env.VELKO_E2E_SHOTS) {
        const png = await page.evaluate(() => document.querySelector('#materialDesignerView .leafer-canvas-view').toDataURL('image/png'))
        fs.writeFileSync(path.join(process.env.VELKO_E2E_SHOTS, `warp-seam-${index}-${kind}.png`), Buffer.from(png.split(',')[1], 'base64'))
        // The element as the designer shows it, over the transparent board.
        await page.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, `warp-seam-${index}-${kind}-shown.png`), clip: drawn.shown })
      }
      if (drawn.bad) seams.push(`${what}: ${drawn.bad} of ${drawn.drawn} pixels not drawn whole inside the element, such as ${drawn.sample.join(' ')}`)
      await closeDesigner(host, display, page)
    }
    assert.deepEqual(seams, [])
  })

  // A resize that grows the canvas redraws the whole design, and with it the warp paints its element into
  // its reused surface again: the surface must be wholly cleared first, or the last paint stays under the
  // new one and a translucent paint comes out more opaque with every redraw.
  test('a translucent warped rectangle keeps its alpha inside through resizes of the canvas', async () => {
    const quad = [0, 0, 1, 0.05, 2.4, 1.7, 0.05, 1]
    const element = { type: 'rect', x: 500, y: 200, width: 380, height: 260, rotation: 0.25, quad, fill: { type: 'solid', color: 'rgba(255,255,255,0.5)' } }
    const doc = { name: '半透透视', mtrType: 'other', x: 0, y: 0, width: 1920, height: 1080, elements: [element], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-warp-resize', name: '半透透视', mtrType: 'other', doc })).ok)
    const page = await designerFor(host, port, { load: 'e2e-warp-resize' })
    await waitFor('the rectangle listed', () => page.$('[data-layer-kind="Rect"]'), 20000, 100)
    // The canvas's size, its white pixels (the element's), and those among them more opaque than the element is.
    const alphas = () => page.evaluate(() => {
      const canvas = document.querySelector('#materialDesignerView .leafer-canvas-view')
      const { width, height } = canvas
      const data = canvas.getContext('2d').getImageData(0, 0, width, height).data
      let element = 0
      const darker = []
      for (let at = 0; at < data.length; at += 4) {
        if (data[at] < 245 || data[at + 1] < 245 || data[at + 2] < 245 || data[at + 3] < 64) continue
        element++
        if (data[at + 3] > 128 + 8) darker.push(`${(at / 4) % width},${Math.floor(at / 4 / width)}:${data[at + 3]}`)
      }
      return { size: `${width}x${height}`, element, darker: darker.length, sample: darker.slice(0, 5) }
    })
    const drawn = (what) => waitFor(what, async () => {
      const now = await alphas()
      return now.element > 2000 ? now : null
    }, 20000, 100)
    const shot = async (name) => {
      if (process.env.VELKO_E2E_SHOTS) await page.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, `warp-resize-${name}.png`) })
    }
    const first = await drawn('the rectangle drawn')
    assert.equal(first.darker, 0, `before any resize: ${first.sample.join(' ')}`)
    await shot('before')
    const { width, height } = await page.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }))
    // Narrowed, the canvas keeps what it showed; widened again, it is drawn anew, the element with it.
    for (const round of [1, 2]) {
      for (const size of [{ width: 700, height: 500 }, { width, height }]) {
        const before = (await alphas()).size
        await page.setViewport(size)
        await waitFor(`the canvas resized to ${size.width}x${size.height}`, async () => (await alphas()).size !== before, 20000, 50)
        // The library draws in the frame after a resize: the frame after that has it on the canvas.
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))
      }
      const after = await drawn(`the rectangle drawn after round ${round}`)
      await shot(`after-${round}`)
      assert.equal(after.darker, 0, `after round ${round} of resizes: ${after.darker} of ${after.element} pixels more opaque, such as ${after.sample.join(' ')}`)
    }
    await closeDesigner(host, display, page)
  })

  // The canvas clips the frame's content; the saved thumbnail shows the same, never a warp past the edge.
  test('the thumbnail of a warp reaching past the frame holds only what the frame shows', async () => {
    const doc = { name: '出界透视', mtrType: 'other', x: 0, y: 0, width: 1920, height: 1080, elements: [
      { type: 'rect', x: 1720, y: 400, width: 200, height: 200, quad: [0, 0, 2, 0, 1, 1, 0, 1], fill: { type: 'solid', color: '#ffffff' } },
    ], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-warp-edge', name: '出界透视', mtrType: 'other', doc })).ok)
    const page = await designerFor(host, port, { load: 'e2e-warp-edge' })
    await waitFor('the rectangle listed', () => page.$('[data-layer-kind="Rect"]'), 20000, 100)
    await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
    await toastShown(page, '模板已保存')
    const entry = (await invoke(main, 'list_materials', {})).ok.find((item) => item.id === 'e2e-warp-edge')
    const png = Buffer.from(entry.thumbnail.slice(entry.thumbnail.indexOf(',') + 1), 'base64')
    // The warp's top-right corner is pulled out past the frame's right edge, while all of it lies within
    // the frame's height: the frame cuts the thumbnail's width and leaves its height.
    const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)]
    assert.ok(width > 0 && width < height, `a thumbnail of ${width} x ${height}`)
    await closeDesigner(host, display, page)
  })

  // The header's selects show their placeholders whole in either language ("Uncategorised" was cut).
  test('the header\'s category and sport selects show their placeholders whole in Chinese and in English', async () => {
    const page = await designerFor(host, port)
    // Each select's placeholder: its text, the width it needs in the input's own font, and the room it has.
    const placeholders = () => page.$$eval('.designer__header .designer__select input', (inputs) => inputs.map((input) => {
      const style = getComputedStyle(input)
      const context = document.createElement('canvas').getContext('2d')
      context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`
      const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)
      return { text: input.placeholder, needs: context.measureText(input.placeholder).width, room }
    }))
    const shots = process.env.VELKO_E2E_SHOTS
    try {
      for (const [locale, texts] of [['zh-cn', ['不分类', '不限制']], ['en', ['Uncategorised', 'Any']]]) {
        await page.evaluate((l) => window.localStorage.setItem('app-locale', l), locale)
        await page.reload()
        const shown = await waitFor(`the ${locale} placeholders`, async () => {
          const now = await placeholders().catch(() => [])
          return JSON.stringify(now.map((p) => p.text)) === JSON.stringify(texts) && now.every((p) => p.room > 0) ? now : null
        }, 30000, 100)
        // Half a pixel for the rounding of the measured width.
        for (const p of shown) assert.ok(p.needs <= p.room + 0.5, `"${p.text}" needs ${p.needs} pixels and has ${p.room}`)
        if (shots) await page.screenshot({ path: path.join(shots, `designer-header-${locale}.png`) })
      }
    } finally {
      await page.evaluate(() => window.localStorage.setItem('app-locale', 'zh-cn'))
    }
    await page.reload()
    await waitFor('the designer canvas', () => page.$('#materialDesignerView canvas'), 20000, 100)
    await closeDesigner(host, display, page)
  })

  // The header's select shows the chosen entry's label, or the stored value itself when no option holds it.
  const headerChoice = (page, which) => page.$eval(`[data-designer="${which}"] input`, (el) => el.value)
  // A GET is tried three times before it fails.
  const failing = (path) => ({ method: 'GET', path, status: 502, body: '<html>502 Bad Gateway</html>', times: 3 })

  test('category and sport lists that could not be read say so with a retry; the material keeps both through a save', async () => {
    const doc = { name: '分类未读', mtrType: 'other', categoryId: 2, sportType: 'basketball', x: 0, y: 0, width: 200, height: 40, elements: [{ type: 'rect', x: 0, y: 0, width: 200, height: 40 }], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-unread-lists', name: '分类未读', mtrType: 'other', doc })).ok)
    await cloud.control('force', failing('/user/material-market/category/list'))
    await cloud.control('force', failing('/user/sport/list'))
    const page = await designerFor(host, port, { load: 'e2e-unread-lists' })
    await byText(page, '[data-test="designer-lists-failed"] span', '素材分类和适用项目未能读取')
    // The stored choices stay chosen and shown, not blanked as if there were no such category or sport.
    await waitFor('the stored choices shown', async () => (await headerChoice(page, 'category')) === '2' && (await headerChoice(page, 'sport')) === 'basketball', 20000, 100)
    if (process.env.VELKO_E2E_SHOTS) await page.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, 'designer-unread-lists.png') })
    await typeInto(page, '[data-designer="name"] input', '分类未读改')
    await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
    await toastShown(page, '模板已保存')
    const saved = await invoke(main, 'load_material', { id: 'e2e-unread-lists' })
    assert.equal(saved.ok.categoryId, 2)
    assert.equal(saved.ok.sportType, 'basketball')

    await clickStill(page, await page.$('[data-test="designer-lists-retry"]'), 'the retry button')
    await waitFor('the lists read again', async () => !(await page.$('[data-test="designer-lists-failed"]')) && (await headerChoice(page, 'category')) === '装饰素材' && (await headerChoice(page, 'sport')) === '篮球', 20000, 100)
    await closeDesigner(host, display, page)
  })

  test('a cloud font list that could not be read says so beside the font; the text keeps its font, and the retry brings the cloud fonts', async () => {
    const doc = { name: '字体未读', mtrType: 'score_bar', x: 0, y: 0, width: 300, height: 60, elements: [{ type: 'rect', x: 0, y: 0, width: 300, height: 60 }, { type: 'text', x: 10, y: 10, width: 200, height: 40, text: '主队', fontFamily: 'E2E Condensed' }], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-unread-fonts', name: '字体未读', mtrType: 'score_bar', doc })).ok)
    // A cloud font that neither the installed families nor the two shipped fonts hold.
    const cloudFonts = cloud.state.market.fonts
    cloud.state.market.fonts = [...cloudFonts, { family: 'E2E Condensed', nameCn: '测试窄体', fileName: 'Frick0.3-Condensed-2.otf' }]
    const shots = process.env.VELKO_E2E_SHOTS
    const selectText = async (page) => {
      const row = await waitFor('the text layer', () => page.$('[data-layer-kind="Text"]'), 20000, 100)
      await clickStill(page, row, 'the text layer')
    }
    const page = await designerFor(host, port, { load: 'e2e-unread-fonts' })
    try {
      // The properties panel at its narrowest (240 pixels at the least), where the line has least room.
      const body = await page.evaluate(() => document.querySelector('.designer__body').clientWidth)
      await page.evaluate((ratios) => window.localStorage.setItem('material-designer:layout-ratios', ratios), JSON.stringify({ left: 0.2, right: 241 / body }))
      // Both languages, each with all three lists unread, as the properties panel and the header show them.
      for (const [locale, fontLabel, titled, listsText, fontsText] of [
        ['en', 'Font', 'Text properties', 'The categories and sports could not be read', 'The cloud font list could not be read'],
        ['zh-cn', '字体', 'Text 属性', '素材分类和适用项目未能读取', '云端字体列表未能读取'],
      ]) {
        await page.evaluate((l) => window.localStorage.setItem('app-locale', l), locale)
        for (const path of ['/user/material-market/category/list', '/user/sport/list', '/user/material-market/font/list']) await cloud.control('force', failing(path))
        await page.reload()
        await byText(page, '[data-test="designer-lists-failed"] span', listsText, 30000)
        await selectText(page)
        await waitFor(`the title "${titled}"`, async () => (await propsTitle(page)) === titled, 20000, 50)
        await byText(page, '[data-test="designer-fonts-failed"] span', fontsText)
        // The text's own font stays its value while the list that names it is unread.
        await waitFor('the text\'s own font shown', async () => (await fieldValue(page, fontLabel)) === 'E2E Condensed', 20000, 100)
        // The line fits the narrow panel: nothing of it reaches past the panel's content box.
        const fits = await page.$eval('[data-test="designer-fonts-failed"]', (line) => {
          const panel = line.closest('[data-designer-panel="properties"]').getBoundingClientRect()
          return [line, ...line.querySelectorAll('*')].every((el) => {
            const box = el.getBoundingClientRect()
            return box.left >= panel.left && box.right <= panel.right - 12 + 0.5
          })
        })
        assert.ok(fits, `the ${locale} not-read line fits the properties panel`)
        const panelWidth = await page.$eval('[data-designer-panel="properties"]', (el) => el.getBoundingClientRect().width)
        assert.ok(panelWidth < 250, `the properties panel is ${panelWidth} pixels wide`)
        if (shots) await page.screenshot({ path: path.join(shots, `designer-unread-${locale}.png`) })
      }
      await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
      await toastShown(page, '模板已保存')
      const saved = await invoke(main, 'load_material', { id: 'e2e-unread-fonts' })
      assert.match(JSON.stringify(saved.ok), /"fontFamily":"E2E Condensed"/)

      await clickStill(page, await page.$('[data-test="designer-fonts-retry"]'), 'the font retry')
      await waitFor('the cloud fonts read again', async () => !(await page.$('[data-test="designer-fonts-failed"]')) && (await fieldValue(page, '字体')) === '测试窄体', 20000, 100)
    } finally {
      cloud.state.market.fonts = cloudFonts
      await page.evaluate(() => {
        window.localStorage.setItem('app-locale', 'zh-cn')
        window.localStorage.removeItem('material-designer:layout-ratios')
      })
    }
    await closeDesigner(host, display, page)
  })

  test('a new design is not saved under a taken name while the local list could not be read', async () => {
    const doc = { name: '重名检查', mtrType: 'score_bar', x: 0, y: 0, width: 100, height: 40, elements: [{ type: 'rect', x: 0, y: 0, width: 100, height: 40 }], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-taken-name', name: '重名检查', mtrType: 'score_bar', doc })).ok)
    // The store's index made unreadable: a folder where the file was (as root, a file's mode does not stop a read).
    const find = (dir) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const full = path.join(dir, entry.name)
        if (entry.isDirectory()) {
          const found = find(full)
          if (found) return found
        } else if (entry.name === 'index.json' && path.basename(dir) === 'materials') return full
      }
      return null
    }
    const index = find(path.join(host.home, 'data'))
    assert.ok(index, 'the material index')
    fs.renameSync(index, index + '.e2e')
    fs.mkdirSync(index)
    let page
    try {
      page = await designerFor(host, port)
      await clickStill(page, await page.$('[data-designer-add="Rect"]'), 'the rectangle button')
      await waitTitle(page, 'Rect 属性')
      await typeInto(page, '[data-designer="name"] input', '重名检查')
      await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
      await toastShown(page, '本地素材未能读取，无法检查重名，请重试')
    } finally {
      fs.rmdirSync(index)
      fs.renameSync(index + '.e2e', index)
    }
    await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
    await toastShown(page, '同名素材已存在，请重新命名')
    const listed = await invoke(main, 'list_materials', {})
    assert.equal(listed.ok.filter((item) => item.name === '重名检查').length, 1)
    await closeDesigner(host, display, page)
  })

  // The fit of the view as it finally is: padding of 40 around the frame, the ruler band of 20, the whole
  // frame between the panels.
  const waitFitted = (page, what) => waitFor(what, async () => {
    const fit = await page.$eval('#materialDesignerView', (view) => {
      const w = view.clientWidth
      const h = view.clientHeight
      return Math.min((w - 20 - 80) / 1920, (h - 20 - 80) / 1080)
    })
    const frame = await (await page.$('.designer__checker')).boundingBox()
    const view = await (await page.$('#materialDesignerView')).boundingBox()
    const inside = frame.x >= view.x && frame.y >= view.y && frame.x + frame.width <= view.x + view.width && frame.y + frame.height <= view.y + view.height
    return inside && Math.abs(frame.width / 1920 - fit) < 0.005 && (await zoomPercent(page)) === Math.round(fit * 100)
  }, 20000, 100)

  test('opens with the whole frame in view once the window has its size', async () => {
    const page = await designerFor(host, port)
    await waitFitted(page, 'the frame fitted into the view')
    await closeDesigner(host, display, page)
  })

  // The panels take their share of the new width first; a fit that measured the view before they had it
  // left the frame too large and partly under the properties panel, or too small after a restore.
  test('maximising and restoring the window fit the frame between the panels again', async () => {
    const page = await designerFor(host, port)
    await waitFitted(page, 'the frame fitted into the view')
    for (const what of ['maximised', 'restored']) {
      const before = await page.evaluate(() => window.innerWidth)
      await clickStill(page, await page.$('[data-toolbox="max"]'), 'the maximise button')
      await waitFor(`the window ${what}`, async () => (await page.evaluate(() => window.innerWidth)) !== before, 20000, 50)
      await waitFitted(page, `the frame fitted into the view, ${what}`)
    }
    await closeDesigner(host, display, page)
  })

  test('the properties name kinds by their tag where no name is given, and Alt shows the copy cursor', async () => {
    const page = await designerFor(host, port)
    await clickStill(page, await page.$('[data-designer-add="Star"]'), 'the star button')
    await waitTitle(page, '星形 属性')
    await clickStill(page, await page.$('[data-designer-add="Line"]'), 'the line button')
    await waitTitle(page, 'Line 属性')
    const cursor = () => page.$eval('#materialDesignerView .leafer-canvas-view', (el) => getComputedStyle(el).cursor)
    await page.keyboard.down('Alt')
    await waitFor('the copy cursor', async () => (await cursor()) === 'copy', 20000, 50)
    await page.keyboard.up('Alt')
    await waitFor('the copy cursor to go', async () => (await cursor()) !== 'copy', 20000, 50)
    await closeDesigner(host, display, page)
  })
  // A plain wheel zooms; the rulers follow every zoom and pan, and mark the selection's extent.
  test('a plain wheel zooms, the rulers follow the zoom and the pan and mark the selection', async () => {
    const page = await designerFor(host, port)
    const pointer = await realPointer(page, display, '素材设计器')
    await waitFor('the rulers drawn', async () => (await topRuler(page)).length > 0, 20000, 50)
    const middle = await designPoint(page, 960, 540)
    let ruler = await topRuler(page)
    const before = await zoomPercent(page)
    await pointer.wheel(middle, 'up')
    const zoomed = await waitFor('the zoom to change under the wheel', async () => {
      const now = await zoomPercent(page)
      return now !== before ? now : null
    }, 20000, 50)
    assert.ok(zoomed > before, `zoomed in from ${before} % to ${zoomed} %`)
    // One notch is one step of a designer's zoom, never a doubling.
    const notch = await waitFor('the frame to follow the zoom', async () => {
      const now = await designPoint(page, 0, 0)
      return now.scale !== middle.scale ? now.scale / middle.scale : null
    }, 20000, 50)
    assert.ok(notch >= 1.08 && notch <= 1.3, `one notch zoomed by ${notch}`)
    await waitFor('the top ruler to follow the zoom', async () => (await topRuler(page)) !== ruler, 20000, 50)
    ruler = await topRuler(page)
    // The middle button drags the view.
    await pointer.drag(middle, { x: 120, y: 60 }, 2)
    await waitFor('the top ruler to follow the pan', async () => (await topRuler(page)) !== ruler, 20000, 50)
    // A new rectangle is selected: the top ruler tints its extent.
    await addAt(page, 'Rect', 'Rect 属性', 600, 300, [400, 200])
    const view = await page.$eval('#materialDesignerView', (el) => el.getBoundingClientRect().left)
    const [left, right] = [await designPoint(page, 600, 300), await designPoint(page, 1000, 300)]
    await waitFor('the ruler to mark the rectangle', async () => {
      const mark = await rulerMark(page)
      return mark && Math.abs(mark.left - (left.x - view)) <= 2 && Math.abs(mark.right - (right.x - view)) <= 2
    }, 20000, 50)
    // The mark follows a zoom of the selection too.
    await pointer.wheel(middle, 'down')
    await waitFor('the mark to follow the zoom', async () => {
      const [l, r] = [await designPoint(page, 600, 300), await designPoint(page, 1000, 300)]
      const mark = await rulerMark(page)
      return mark && r.x - l.x < right.x - left.x && Math.abs(mark.left - (l.x - view)) <= 2 && Math.abs(mark.right - (r.x - view)) <= 2
    }, 20000, 50)
    await closeDesigner(host, display, page)
  })

  // With a rectangle selected, its overlay stands in for the box's resize points; a press on another
  // element must still select and move that element, never rotate it.
  test('a press on another element moves it, whatever was selected before', async () => {
    const page = await designerFor(host, port)
    const pointer = await realPointer(page, display, '素材设计器')
    await addAt(page, 'Rect', 'Rect 属性', 100, 100, [400, 200])
    await addAt(page, 'Star', '星形 属性', 900, 500)
    await pointer.click(await designPoint(page, 300, 200))
    await waitTitle(page, 'Rect 属性')
    // The rectangle is selected: press on the star and drag it.
    const star = await designPoint(page, 950, 550)
    await pointer.drag(star, { x: 80, y: 50 })
    await waitTitle(page, '星形 属性')
    await waitField(page, 'X', (v) => Math.abs(v - (900 + 80 / star.scale)) <= 3, 'moved with the pointer')
    await waitField(page, 'Y', (v) => Math.abs(v - (500 + 50 / star.scale)) <= 3, 'moved with the pointer')
    assert.equal(await fieldValue(page, '旋转'), '0')
    // And the other way round: the star is selected, the rectangle is pressed and dragged.
    const rect = await designPoint(page, 300, 200)
    await pointer.drag(rect, { x: -40, y: 30 })
    await waitTitle(page, 'Rect 属性')
    await waitField(page, 'X', (v) => Math.abs(v - (100 - 40 / rect.scale)) <= 3, 'moved with the pointer')
    assert.equal(await fieldValue(page, '旋转'), '0')
    await closeDesigner(host, display, page)
  })

  // The press that selects an element is a move of that element, never a turn or skew by the handles of
  // the box drawn for it: pressed at its exact middle while a star just added from the toolbar was
  // selected, the bar skewed (it looks turned); pressed just beside an edge, where the press still picks
  // it, the bar turned about its centre under the rotate zone that reaches past that edge.
  test('a press that selects an element moves it: its exact centre after a new star, and just beside its edge', async () => {
    const page = await designerFor(host, port)
    const pointer = await realPointer(page, display, '素材设计器')
    const values = async () => ({ x: Number(await fieldValue(page, 'X')), y: Number(await fieldValue(page, 'Y')) })
    // A bar of a scoreboard, away from where the star appears; every drag takes it further away.
    await addAt(page, 'Rect', 'Rect 属性', 600, 300, [400, 100])
    const cases = [
      { what: 'the exact centre, a new star selected', star: true, at: (b) => designPoint(page, b.x + 200, b.y + 50), by: { x: -70, y: -45 } },
      { what: 'just above the middle of the top edge, a new star selected', star: true, at: async (b) => {
        const p = await designPoint(page, b.x + 200, b.y)
        return { ...p, y: Math.round(p.y) - 2 }
      }, by: { x: -50, y: 0 } },
      { what: 'just left of the middle of the left edge, nothing selected', star: false, at: async (b) => {
        const p = await designPoint(page, b.x, b.y + 50)
        return { ...p, x: Math.round(p.x) - 2 }
      }, by: { x: 0, y: 60 } },
    ]
    for (const { what, star, at, by } of cases) {
      const before = await values()
      if (star) {
        await clickStill(page, await page.$('[data-designer-add="Star"]'), 'the star button')
        await waitTitle(page, '星形 属性')
      } else {
        await pointer.click(await designPoint(page, 1800, 1000))
        await waitFor('nothing selected', async () => (await page.$('[data-designer="props-title"]')) === null, 20000, 50)
      }
      const from = await at(before)
      await pointer.drag(from, by)
      await waitTitle(page, 'Rect 属性')
      await waitField(page, 'X', (v) => Math.abs(v - (before.x + by.x / from.scale)) <= 3, `moved with the pointer (${what})`)
      await waitField(page, 'Y', (v) => Math.abs(v - (before.y + by.y / from.scale)) <= 3, `moved with the pointer (${what})`)
      assert.deepEqual([await fieldValue(page, '旋转'), await fieldValue(page, '倾斜X'), await fieldValue(page, '倾斜Y')], ['0', '0.0', '0.0'], `neither turned nor skewed (${what})`)
    }
    await closeDesigner(host, display, page)
  })

  // A single rectangle shows the corner overlay in place of the box's resize points; the box's rotation
  // (outside a corner) and its two skew handles still work, and the overlay turns with the element.
  test('a rectangle with its corner overlay rotates and skews with the pointer; the overlay follows', async () => {
    const page = await designerFor(host, port)
    const pointer = await realPointer(page, display, '素材设计器')
    await rectTurnedByHandle(page, pointer)
    // The overlay's top edge turned with it.
    await waitFor('the overlay to turn', async () => {
      const [a, b] = [await quadCorner(page, 0), await quadCorner(page, 1)]
      return Math.abs(a.y - b.y) > 10
    }, 20000, 50)
    // A second rectangle, straight, for the skew handle.
    await addAt(page, 'Rect', 'Rect 属性', 1000, 650, [600, 300])
    await waitFor('the overlay on the new rectangle', async () => {
      const [a, b] = [await quadCorner(page, 0), await quadCorner(page, 1)]
      return Math.abs(a.y - b.y) < 1
    }, 20000, 50)
    // The horizontal skew handle stands 36 pixels above the middle of the top edge.
    const [a, b] = [await quadCorner(page, 0), await quadCorner(page, 1)]
    await pointer.drag({ x: (a.x + b.x) / 2, y: a.y - 36 }, { x: 60, y: 0 })
    await waitField(page, '倾斜X', (v) => v !== 0, 'skewed')
    await waitFor('the overlay to lean', async () => {
      const [top, bottom] = [await quadCorner(page, 0), await quadCorner(page, 3)]
      return Math.abs(top.x - bottom.x) > 5
    }, 20000, 50)
    await closeDesigner(host, display, page)
  })

  // The warp switch belongs to the element: turned on for one rectangle, it does not warp the next one.
  test('the warp switch shows the selected element\'s own state; a new rectangle resizes by its corner', async () => {
    const page = await designerFor(host, port)
    const pointer = await realPointer(page, display, '素材设计器')
    await addAt(page, 'Rect', 'Rect 属性', 100, 100, [400, 200])
    const switchOn = () => page.$eval('[data-designer="quad-editing"]', (el) => el.classList.contains('t-is-checked'))
    await clickStill(page, await page.$('[data-designer="quad-editing"]'), 'the warp switch')
    await waitFor('the warp switch on', switchOn, 20000, 50)
    await addAt(page, 'Rect', 'Rect 属性', 900, 500, [400, 200])
    await waitFor('the warp switch off for the new rectangle', async () => !(await switchOn()), 20000, 50)
    const corner = await waitFor('the corner handle', () => page.$('[data-quad-corner="2"]').then((h) => (h ? quadCorner(page, 2) : null)), 20000, 50)
    const { scale } = await designPoint(page, 0, 0)
    await pointer.drag(corner, { x: 60, y: 30 })
    await waitField(page, '宽', (v) => Math.abs(v - (400 + 60 / scale)) <= 3, 'resized by the corner')
    await waitField(page, '高', (v) => Math.abs(v - (200 + 30 / scale)) <= 3, 'resized by the corner')
    assert.equal(await switchOn(), false)
    // The first rectangle still has its switch on.
    await pointer.click(await designPoint(page, 300, 200))
    await waitFor('the first rectangle selected', async () => Number(await fieldValue(page, 'X')) === 100, 20000, 50)
    await waitFor('its warp switch on again', switchOn, 20000, 50)
    await closeDesigner(host, display, page)
  })

  // A wide score or name box holds a short text: a press anywhere in its box grabs it, beside the letters
  // as on them, whether the text was selected before or not.
  test('a press in a text box beside its letters selects and moves the text', async () => {
    const page = await designerFor(host, port)
    const pointer = await realPointer(page, display, '素材设计器')
    // The two letters of "文本" at size 32 take about 64 of the box's 1000, in its middle.
    await addAt(page, 'Text', 'Text 属性', 200, 200, [1000, 160])
    let place = { x: 200, y: 200 }
    // The moves keep the box's edges and centre lines well away from the frame's, where a move snaps.
    const cases = [
      // [what, selected before the press, where in the box it is pressed, how far the pointer drags]
      ['selected, pressed left of the letters', true, { x: 150, y: 80 }, { x: 60, y: 40 }],
      ['not selected, pressed right of and above the letters', false, { x: 850, y: 40 }, { x: -80, y: -30 }],
    ]
    for (const [what, selected, inBox, by] of cases) {
      if (!selected) {
        // An empty place of the frame: the press there selects nothing.
        await pointer.click(await designPoint(page, 1700, 950))
        await waitFor('nothing selected', async () => (await propsTitle(page)) === '', 20000, 50)
      }
      const from = await designPoint(page, place.x + inBox.x, place.y + inBox.y)
      await pointer.drag(from, by)
      await waitTitle(page, 'Text 属性')
      place = { x: place.x + by.x / from.scale, y: place.y + by.y / from.scale }
      await waitField(page, 'X', (v) => Math.abs(v - place.x) <= 3, `moved with the pointer (${what})`)
      await waitField(page, 'Y', (v) => Math.abs(v - place.y) <= 3, `moved with the pointer (${what})`)
      place = { x: Number(await fieldValue(page, 'X')), y: Number(await fieldValue(page, 'Y')) }
    }
    await closeDesigner(host, display, page)
  })

  // The rotate handle turns an element about its centre; a rotation typed in the properties does the
  // same, so typing 0 after a turn with the handle puts the element back where it stood.
  test('a rotation typed in the properties turns the element about its centre, after the handle too', async () => {
    const page = await designerFor(host, port)
    const pointer = await realPointer(page, display, '素材设计器')
    await rectTurnedByHandle(page, pointer)
    const cases = [
      // [typed angle, where the top-left corner then stands]
      [0, { x: 600, y: 300 }],
      [90, { x: 1050, y: 150 }],
      [-90, { x: 750, y: 750 }],
    ]
    for (const [angle, corner] of cases) {
      await setNumber(page, '旋转', angle)
      await waitField(page, '旋转', (v) => v === angle, `typed ${angle}`)
      await waitField(page, 'X', (v) => Math.abs(v - corner.x) <= 1, `about the centre at ${angle}`)
      await waitField(page, 'Y', (v) => Math.abs(v - corner.y) <= 1, `about the centre at ${angle}`)
    }
    await closeDesigner(host, display, page)
  })

  // Typed with the real keyboard: a field emptied while it is typed in stays empty, so the minus typed
  // next is kept; the value is applied on Enter or when the field is left, and a field emptied and left
  // shows the element's value again.
  test('a number field keeps a typed minus and applies on Enter or on leaving; emptied and left, it shows the element\'s value', async () => {
    const page = await designerFor(host, port)
    const pointer = await realPointer(page, display, '素材设计器')
    await addAt(page, 'Rect', 'Rect 属性', 600, 300, [400, 100])
    const input = (label) => page.evaluateHandle((want) => {
      const labels = [...document.querySelectorAll('[data-designer-panel="properties"] label')]
      return labels.find((el) => el.textContent.trim() === want).nextElementSibling.querySelector('input')
    }, label)
    const focused = (label) => input(label).then((h) => h.evaluate((el) => el === document.activeElement))
    const shown = async (label, what, accept) => {
      let value = null
      await waitFor(`${label} ${what}`, async () => (value = await fieldValue(page, label)) !== null && accept(value), 20000, 50)
      return value
    }
    async function empty(label) {
      const before = await fieldValue(page, label)
      xdo(display, 'key', 'ctrl+a', 'BackSpace')
      return shown(label, 'emptied', (value) => value !== before)
    }
    async function enter(label) {
      const { x, y } = await stillPoint(await input(label), `the field ${label}`)
      await pointer.click({ x, y })
      await waitFor(`the field ${label} focused`, () => focused(label), 20000, 50)
    }
    async function leave(label) {
      xdo(display, 'key', 'Tab')
      await waitFor(`the field ${label} left`, async () => !(await focused(label)), 20000, 50)
      return shown(label, 'shown again', (value) => value !== '')
    }

    await enter('X')
    assert.equal(await empty('X'), '')
    xdo(display, 'key', 'minus', '5', '0')
    assert.equal(await shown('X', 'typed', (value) => value.endsWith('50')), '-50')
    xdo(display, 'key', 'Return')
    // Emptied and left after Enter: the element's value is what Enter applied.
    assert.equal(await empty('X'), '')
    assert.equal(await leave('X'), '-50')

    await enter('旋转')
    xdo(display, 'key', 'ctrl+a', 'BackSpace')
    xdo(display, 'key', 'minus', '9', '0')
    await shown('旋转', 'typed', (value) => value.endsWith('90'))
    assert.equal(await leave('旋转'), '-90')
    await closeDesigner(host, display, page)
  })

  // Loose elements are saved as one group at their common top-left corner: saved and opened again, the
  // document puts every rectangle where it was, and a second save gives the same document.
  test('three loose rectangles saved and opened again keep their places', async () => {
    const rects = [[300, 200, 200, 100], [800, 500, 100, 120], [1200, 260, 300, 150]]
    const page = await designerFor(host, port)
    for (const [x, y, width, height] of rects) await addAt(page, 'Rect', 'Rect 属性', x, y, [width, height])
    await typeInto(page, '[data-designer="name"] input', '三个矩形')
    const saveAndRead = async (page, known) => {
      await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
      await toastShown(page, '模板已保存')
      await closeDesigner(host, display, page)
      const listed = await invoke(main, 'list_materials', {})
      const ids = listed.ok.filter((item) => item.name === '三个矩形').map((item) => item.id)
      const id = ids.find((one) => one !== known) ?? known
      const loaded = await invoke(main, 'load_material', { id })
      assert.ok(loaded.ok, JSON.stringify(loaded))
      return { id, doc: loaded.ok }
    }
    // Where each rectangle lies on the canvas, whatever groups hold it.
    const places = (doc) => {
      const found = []
      const walk = (elements, ox, oy) => {
        for (const el of elements) {
          if (Array.isArray(el.children)) walk(el.children, ox + (el.x ?? 0), oy + (el.y ?? 0))
          else found.push([ox + el.x, oy + el.y, el.width, el.height])
        }
      }
      walk(doc.elements, doc.x ?? 0, doc.y ?? 0)
      return found.sort((a, b) => a[0] - b[0])
    }
    const first = await saveAndRead(page)
    assert.deepEqual(places(first.doc), rects)
    const again = await designerFor(host, port, { load: first.id })
    await waitFor('the three rectangles listed', async () => (await again.$$('[data-layer-kind="Rect"]')).length === 3, 20000, 50)
    const second = await saveAndRead(again, first.id)
    assert.deepEqual(places(second.doc), rects)
  })

  // The preview locks everything and may rebuild the elements: leaving it gives back the user's own lock
  // and the groups open in the layer list.
  test('leaving the data preview gives back a layer\'s lock and an opened group', async () => {
    const doc = { name: '组与矩形', mtrType: 'other', x: 0, y: 0, width: 1920, height: 1080, elements: [
      { type: 'group', x: 100, y: 100, children: [{ type: 'rect', x: 0, y: 0, width: 200, height: 100 }, { type: 'rect', x: 300, y: 0, width: 200, height: 100 }] },
      { type: 'rect', x: 900, y: 600, width: 300, height: 150 },
    ], animationClips: [], groups: [] }
    const stored = await invoke(main, 'save_material', { id: 'e2e-group-lock', name: '组与矩形', mtrType: 'other', doc })
    assert.ok(stored.ok, JSON.stringify(stored))
    const page = await designerFor(host, port, { load: 'e2e-group-lock' })
    // Each row as the user reads it: its kind and the titles of its group and lock buttons.
    const rows = () => page.$$eval('[data-layer-kind]', (all) => all.map((row) => [
      row.getAttribute('data-layer-kind'),
      ...[...row.querySelectorAll('button')].map((b) => b.getAttribute('title')).filter((title) => /组|锁/.test(title)),
    ]))
    const rowButton = async (kind, title) => {
      const found = await page.$$(`[data-layer-kind="${kind}"] button[title="${title}"]`)
      await clickStill(page, found[0], `${title} of the ${kind} row`)
    }
    // The document opens as one group, opened: the rectangle and the inner group, closed, under it.
    await waitFor('the groups and the rectangle listed', async () => (await rows()).length === 3, 20000, 50)
    assert.deepEqual((await rows()).map((row) => row[1]), ['折叠组', '锁定', '展开组'])
    await rowButton('Rect', '锁定')
    const before = await waitFor('the rectangle locked', async () => {
      const now = await rows()
      return now.find((row) => row[0] === 'Rect').includes('解锁') ? now : null
    }, 20000, 50)
    await clickText(page, 'button', '数据预览')
    await byText(page, 'button', '退出预览')
    await clickText(page, 'button', '退出预览')
    await byText(page, 'button', '数据预览')
    await waitFor('the rows as they were', async () => JSON.stringify(await rows()) === JSON.stringify(before), 20000, 50)
    // The inner group opens under the outer one: its two rectangles listed one level deeper.
    await rowButton('Group', '展开组')
    await waitFor('the inner group\'s rectangles listed', async () => (await rows()).length === 5, 20000, 50)
    const depths = await page.$$eval('[data-layer-kind]', (all) => all.map((row) => Number.parseInt(row.style.paddingLeft, 10)))
    assert.deepEqual(depths.slice(3), [depths[2] + 14, depths[2] + 14])
    await closeDesigner(host, display, page)
  })

  // Saving two loose rectangles, one warped, exports a temporary group of their copies: the layer list
  // never shows it while the thumbnail is made.
  test('saving never lists the temporary group of the exported copies', async () => {
    const quad = [0, 0, 1, 0, 1.5, 1.5, 0, 1]
    const doc = { name: '两个矩形', mtrType: 'other', x: 0, y: 0, width: 1920, height: 1080, elements: [
      { type: 'rect', x: 100, y: 100, width: 400, height: 200, quad },
      { type: 'rect', x: 1200, y: 600, width: 200, height: 100 },
    ], animationClips: [], groups: [] }
    const saved = await invoke(main, 'save_material', { id: 'e2e-warped-two', name: '两个矩形', mtrType: 'other', doc })
    assert.ok(saved.ok, JSON.stringify(saved))
    const page = await designerFor(host, port, { load: 'e2e-warped-two' })
    // The rows once the document is shown (its two rectangles, in a group when the document makes one).
    let last = -1
    const rows = await waitFor('the layer rows to settle', async () => {
      const now = (await layerKinds(page)).length
      const settled = now >= 2 && now === last
      last = now
      return settled ? now : null
    }, 20000, 200)
    // From here to the end of the save: the most layer rows shown.
    await page.evaluate(() => {
      const watch = { rows: 0 }
      window.__e2eSave = watch
      const count = () => { watch.rows = Math.max(watch.rows, document.querySelectorAll('[data-layer-kind]').length) }
      new MutationObserver(count).observe(document.body, { childList: true, subtree: true })
    })
    await clickStill(page, await page.$('[data-designer="save"]'), 'the save button')
    await toastShown(page, '模板已保存')
    const watch = await page.evaluate(() => window.__e2eSave)
    assert.equal(watch.rows, rows, 'the layer list showed only the design')
    await closeDesigner(host, display, page)
  })

  // What the user changes is drawn at once: hiding the selected rectangle from its row (it stayed drawn),
  // showing it again, aligning a path to the top, and a data preview going in and out.
  test('a hidden layer, an aligned path and the data preview reach the screen', async () => {
    let page = await designerFor(host, port)
    await addRectAt(page, 100, 100, 400, 200)
    await addAt(page, 'Path', '路径 属性', 900, 600)
    const rect = await framePoint(page, 300, 200)
    const path = await framePoint(page, 950, 650)
    const pathAtTop = await framePoint(page, 950, 150)
    const drawn = (point) => elementPatch(page, point).then((pixels) => pixels.every(isWhite))
    const clear = (point) => elementPatch(page, point).then((pixels) => !pixels.some(isWhite))
    await waitFor('both elements drawn', async () => (await drawn(rect)) && (await drawn(path)), 20000, 50)
    const pointer = await realPointer(page, display, '素材设计器')
    await pointer.click(rect)
    await waitFor('the rectangle alone selected', async () => (await page.$$('.layers__row--selected')).length === 1 && (await propsTitle(page)) === 'Rect 属性', 20000, 50)
    await clickStill(page, (await page.$$('[data-layer-kind="Rect"] button[title="隐藏"]'))[0], 'the rectangle\'s hide button')
    await waitFor('the hidden rectangle gone from the canvas', () => clear(rect), 20000, 50)
    await clickStill(page, (await page.$$('[data-layer-kind="Rect"] button[title="显示"]'))[0], 'the rectangle\'s show button')
    await waitFor('the rectangle drawn again', () => drawn(rect), 20000, 50)
    // The path joins the selection with Shift held, then both are aligned to the top.
    await pointer.to(path.x, path.y)
    xdo(display, 'keydown', 'shift')
    xdo(display, 'click', 1)
    xdo(display, 'keyup', 'shift')
    await waitFor('two rows selected', async () => (await page.$$('.layers__row--selected')).length === 2, 20000, 50)
    await clickText(page, '[data-designer-panel="properties"] button', '顶端对齐')
    await waitFor('the path drawn at the top and nowhere else', async () => (await drawn(pathAtTop)) && (await clear(path)), 20000, 50)
    await closeDesigner(host, display, page)

    // A home score of auto width: the sample is shorter than the design's text.
    const doc = { name: '比分', mtrType: 'score_bar', x: 0, y: 0, width: 1920, height: 1080, elements: [
      { type: 'text', role: 'homeTeamScoreText', text: 'HOME 98', x: 200, y: 200, fontSize: 100, fill: '#ffffff' },
    ], animationClips: [], groups: [] }
    assert.ok((await invoke(main, 'save_material', { id: 'e2e-preview-text', name: '比分', mtrType: 'score_bar', doc })).ok)
    page = await designerFor(host, port, { load: 'e2e-preview-text' })
    const from = await framePoint(page, 200, 200)
    const to = await framePoint(page, 800, 500)
    const pastSample = [await framePoint(page, 400, 200), to]
    let design = null
    await waitFor('the text drawn', async () => {
      const now = await elementRegion(page, from, to)
      const settled = now === design && /255,255,255,255/.test(now)
      design = now
      return settled
    }, 20000, 200)
    await clickText(page, 'button', '数据预览')
    await waitFor('the sample drawn alone', async () => (await elementRegion(page, from, to)) !== design &&
      !/255,255,255,255/.test(await elementRegion(page, ...pastSample)), 20000, 50)
    await clickText(page, 'button', '退出预览')
    await waitFor('the design drawn again', async () => (await elementRegion(page, from, to)) === design, 20000, 50)
    await closeDesigner(host, display, page)
  })
})
