// Rulers along the top and left edges of the canvas view, in canvas pixels, with the selection's
// extent marked. Drawn on a canvas of their own over the view: the design canvas schedules a drawing on
// every zoom, pan, change of the tree and change of the selection, and a resize of the view does too.
import type { App, IUI } from 'leafer-ui'
import { rulerStep } from './ruler-step'

export const RULER_BAND = 20

const BACKGROUND = '#242424'
const TEXT = '#ddd'
const BORDER = '#555'
const HIGHLIGHT = 'rgba(22,93,255,0.55)'

export class Rulers {
  private readonly canvas = document.createElement('canvas')
  private readonly stop: () => void
  private frameRequest = 0

  constructor(
    private readonly view: HTMLElement,
    private readonly app: App,
    private readonly selection: () => IUI[],
  ) {
    const style = this.canvas.style
    style.position = 'absolute'
    style.left = '0'
    style.top = '0'
    style.pointerEvents = 'none'
    style.zIndex = '1'
    this.canvas.dataset.designer = 'rulers'
    if (getComputedStyle(view).position === 'static') view.style.position = 'relative'
    view.appendChild(this.canvas)
    const resize = new ResizeObserver(() => this.schedule())
    resize.observe(view)
    this.stop = () => resize.disconnect()
    this.schedule()
  }

  /** Draws once on the next frame, however many renders or changes come before it. */
  schedule(): void {
    if (this.frameRequest) return
    this.frameRequest = requestAnimationFrame(() => {
      this.frameRequest = 0
      this.draw()
    })
  }

  private draw(): void {
    const width = this.view.clientWidth
    const height = this.view.clientHeight
    const ratio = window.devicePixelRatio || 1
    if (this.canvas.width !== Math.round(width * ratio) || this.canvas.height !== Math.round(height * ratio)) {
      this.canvas.width = Math.round(width * ratio)
      this.canvas.height = Math.round(height * ratio)
      this.canvas.style.width = `${width}px`
      this.canvas.style.height = `${height}px`
    }
    const context = this.canvas.getContext('2d')
    if (!context) return
    context.setTransform(ratio, 0, 0, ratio, 0, 0)
    context.clearRect(0, 0, width, height)
    const tree = this.app.tree
    const scale = Math.abs(tree.scaleX ?? 1) || 1
    const originX = tree.x ?? 0
    const originY = tree.y ?? 0

    context.fillStyle = BACKGROUND
    context.fillRect(0, 0, width, RULER_BAND)
    context.fillRect(0, 0, RULER_BAND, height)

    // The selection's extent, in view pixels.
    const list = this.selection()
    if (list.length) {
      let left = Infinity
      let top = Infinity
      let right = -Infinity
      let bottom = -Infinity
      for (const node of list) {
        const bounds = node.worldBoxBounds
        left = Math.min(left, bounds.x)
        top = Math.min(top, bounds.y)
        right = Math.max(right, bounds.x + bounds.width)
        bottom = Math.max(bottom, bounds.y + bounds.height)
      }
      context.fillStyle = HIGHLIGHT
      context.fillRect(Math.max(left, RULER_BAND), 0, Math.max(0, right - Math.max(left, RULER_BAND)), RULER_BAND)
      context.fillRect(0, Math.max(top, RULER_BAND), RULER_BAND, Math.max(0, bottom - Math.max(top, RULER_BAND)))
    }

    const step = rulerStep(scale)
    context.strokeStyle = BORDER
    context.fillStyle = TEXT
    context.font = '10px sans-serif'
    context.lineWidth = 1
    context.beginPath()
    // Top: a long tick with its label at each step, four short ones between.
    const minor = step / 5
    for (let unit = Math.floor(-originX / scale / minor) * minor; originX + unit * scale <= width; unit += minor) {
      const x = Math.round(originX + unit * scale) + 0.5
      if (x < RULER_BAND) continue
      const major = Math.abs(unit / step - Math.round(unit / step)) < 1e-6
      context.moveTo(x, major ? 4 : 14)
      context.lineTo(x, RULER_BAND)
      if (major) context.fillText(String(Math.round(unit)), x + 2, 10)
    }
    for (let unit = Math.floor(-originY / scale / minor) * minor; originY + unit * scale <= height; unit += minor) {
      const y = Math.round(originY + unit * scale) + 0.5
      if (y < RULER_BAND) continue
      const major = Math.abs(unit / step - Math.round(unit / step)) < 1e-6
      context.moveTo(major ? 4 : 14, y)
      context.lineTo(RULER_BAND, y)
      if (major) {
        context.save()
        context.translate(10, y + 2)
        context.rotate(-Math.PI / 2)
        context.fillText(String(Math.round(unit)), -context.measureText(String(Math.round(unit))).width, 0)
        context.restore()
      }
    }
    // The bands' inner borders and the corner square.
    context.moveTo(RULER_BAND - 0.5, 0)
    context.lineTo(RULER_BAND - 0.5, height)
    context.moveTo(0, RULER_BAND - 0.5)
    context.lineTo(width, RULER_BAND - 0.5)
    context.stroke()
    context.fillStyle = BACKGROUND
    context.fillRect(0, 0, RULER_BAND - 1, RULER_BAND - 1)
  }

  destroy(): void {
    if (this.frameRequest) cancelAnimationFrame(this.frameRequest)
    this.stop()
    this.canvas.remove()
  }
}
