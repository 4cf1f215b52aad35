// Timed inside a host page (bench/designer_canvas.js injects this bundle): a 200-element design exported
// to a document and loaded back, and a full-HD picture warped on the finest grid, each beside a plain
// canvas render of the same nodes in the same run; and the designer's own canvas while a corner of a
// warped full-HD picture is dragged, beside a plain move of that picture.
import { App, Image, Rect, Text, UI, type IUI, type IUIJSONData } from 'leafer-ui'
import { canvas_to_doc, doc_to_canvas, normalize_doc } from '@/material-doc'
import { WarpRegistry } from '@/designer/canvas/warp-render'
import { DesignCanvas } from '@/designer/canvas/design-canvas'
import type { DesignerStore } from '@/designer/store'
import { gridSize, quadCorners } from '@/designer/warp'

function stage(width: number, height: number): { app: App; done: () => void } {
  const view = document.createElement('div')
  view.style.cssText = `position:fixed;left:0;top:0;width:${width}px;height:${height}px;`
  document.body.appendChild(view)
  const app = new App({ view, tree: {} })
  return { app, done: () => (app.destroy(), view.remove()) }
}

function design(count: number): IUIJSONData[] {
  const nodes: IUIJSONData[] = []
  for (let i = 0; i < count; i++) {
    const x = (i % 20) * 90
    const y = Math.floor(i / 20) * 100
    nodes.push(
      i % 2
        ? (new Text({ x, y, width: 80, height: 40, text: `文本 ${i}`, fontSize: 20, fill: '#ffffff' }).toJSON() as IUIJSONData)
        : (new Rect({ x, y, width: 80, height: 40, fill: '#1a5fb4', cornerRadius: 6, stroke: '#ffffff', strokeWidth: 2 }).toJSON() as IUIJSONData),
    )
  }
  return nodes
}

function render(app: App): void {
  app.tree.forceRender()
  app.tree.renderer.render()
}

function time(rounds: number, run: () => void): number {
  run()
  const started = performance.now()
  for (let i = 0; i < rounds; i++) run()
  return (performance.now() - started) / rounds
}

export function roundTrip(rounds = 20) {
  const nodes = design(200)
  const { app, done } = stage(1920, 1080)
  try {
    const plain = time(rounds, () => {
      app.tree.clear()
      for (const json of nodes) app.tree.add(UI.one(json) as IUI)
      render(app)
    })
    const through = time(rounds, () => {
      app.tree.clear()
      const group = { tag: 'Group', x: 0, y: 0, children: nodes }
      const doc = normalize_doc(canvas_to_doc(group, 'bench', 'score_bar'))
      for (const json of doc_to_canvas(doc) as unknown as IUIJSONData[]) app.tree.add(UI.one(json) as IUI)
      render(app)
    })
    return { plainMs: plain, roundTripMs: through, ratio: through / plain }
  } finally {
    done()
  }
}

function picture(width: number, height: number): string {
  const canvas = document.createElement('canvas')
  canvas.width = width
  canvas.height = height
  const ctx = canvas.getContext('2d')!
  const gradient = ctx.createLinearGradient(0, 0, width, height)
  gradient.addColorStop(0, '#1a5fb4')
  gradient.addColorStop(1, '#a51d2d')
  ctx.fillStyle = gradient
  ctx.fillRect(0, 0, width, height)
  return canvas.toDataURL('image/png')
}

export async function warp(rounds = 20) {
  const url = picture(1920, 1080)
  const { app, done } = stage(1920, 1080)
  try {
    const image = new Image({ x: 0, y: 0, width: 1920, height: 1080, url })
    app.tree.add(image)
    await new Promise<void>((resolve) => (image.ready ? resolve() : image.once('image.loaded', () => resolve())))
    const plain = time(rounds, () => render(app))
    const quad = [0, 0, 1, 0.1, 1.6, 1.5, -0.1, 0.9]
    image.data = { quad }
    const registry = new WarpRegistry()
    registry.refresh(app.tree as unknown as IUI)
    const n = gridSize(quadCorners(quad, 1920, 1080), 1)
    const warped = time(rounds, () => render(app))
    registry.destroy()
    return { grid: n, plainMs: plain, warpedMs: warped, ratio: warped / plain }
  } finally {
    done()
  }
}

// The fields of the designer's store that the canvas reads and writes; no page around it.
function bareStore(): DesignerStore {
  return {
    canvasWidth: 1920,
    canvasHeight: 1080,
    selectMode: 'element',
    quadEditing: false,
    radiusHandlesEnabled: false,
    previewing: false,
    elementsVersion: 0,
    selectedIds: [],
    expandedGroups: {},
    animationClips: [],
    quadOverlay: null,
    radiusOverlay: null,
    zoomPercent: 100,
    canUndo: false,
    canRedo: false,
    canvasScreen: { x: 0, y: 0, w: 0, h: 0 },
  } as unknown as DesignerStore
}

const median = (values: number[]) => {
  const sorted = values.slice().sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}

/**
 * The designer's canvas in a 1600 x 900 view, fitted: the time from a pointer move to the frame that
 * shows it (the canvas work for the move, the render, and a pixel read that forces the raster), for a
 * plain move of a full-HD picture, a corner drag of the same picture warped (the preview), a move of
 * the warped picture, and the exact warp drawn once on release.
 */
export async function warpDrag(steps = 40) {
  const url = picture(1920, 1080)
  const view = document.createElement('div')
  view.style.cssText = 'position:fixed;left:0;top:0;width:1600px;height:900px;'
  document.body.appendChild(view)
  const canvas = new DesignCanvas(view, bareStore())
  try {
    canvas.fit()
    const image = new Image({ x: 0, y: 0, width: 1920, height: 1080, url, editable: true })
    canvas.frame.add(image)
    await new Promise<void>((resolve) => (image.ready ? resolve() : image.once('image.loaded', () => resolve())))
    const layer = view.querySelector('canvas') as HTMLCanvasElement
    const ctx = layer.getContext('2d')!
    const frame = () => {
      canvas.app.tree.renderer.render()
      ctx.getImageData(0, 0, 1, 1)
    }
    canvas.editor.select(image)
    frame()
    // The designer follows a change of the tree up once the change is complete (after the current task's
    // microtasks), before the next frame: each step lets that run before the frame is forced.
    const settled = () => new Promise<void>((resolve) => queueMicrotask(resolve))
    const timed = async (step: (i: number) => void) => {
      const times: number[] = []
      for (let i = 1; i <= steps; i++) {
        const started = performance.now()
        step(i)
        await settled()
        frame()
        times.push(performance.now() - started)
      }
      return median(times)
    }

    const plainMove = await timed((i) => (image.x = (i % 2) * 4))

    image.data = { quad: [0, 0, 1, 0.1, 1.6, 1.5, -0.1, 0.9] }
    await settled()
    frame()
    canvas.setQuadEditing(true)
    const from = image.getWorldPoint({ x: 1920 * 1.6, y: 1080 * 1.5 })
    const cornerDrag = await timed((i) => canvas.dragQuadCorner(2, { x: from.x - i * 2, y: from.y - i }))
    let started = performance.now()
    canvas.endQuadDrag()
    frame()
    const release = performance.now() - started

    // The same drag with the exact warp on every move: what each move cost before the preview.
    const exactDrag = await timed((i) => {
      canvas.dragQuadCorner(2, { x: from.x - i * 2, y: from.y + i })
      canvas.warps.setPreview([])
    })
    canvas.endQuadDrag()
    frame()

    canvas.warps.setPreview([image])
    const warpedMove = await timed((i) => (image.x = (i % 2) * 4))
    started = performance.now()
    canvas.warps.setPreview([])
    frame()
    const moveRelease = performance.now() - started
    return { steps, plainMove, cornerDrag, release, exactDrag, warpedMove, moveRelease }
  } finally {
    canvas.destroy()
    view.remove()
  }
}
