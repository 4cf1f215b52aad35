// Timed inside a host page (bench/designer_canvas.js injects this bundle): a 200-element design exported
// to a document and loaded back, and a full-HD picture warped on the finest grid, each beside a plain
// canvas render of the same nodes in the same run.
import { App, Image, Rect, Text, UI, type IUI, type IUIJSONData } from 'leafer-ui'
import { canvas_to_doc, doc_to_canvas, normalize_doc } from '@/material-doc'
import { WarpRegistry } from '@/designer/canvas/warp-render'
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
