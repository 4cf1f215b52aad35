// The four-corner warp on the canvas: the registry that draws warped elements follows every change of the
// tree and of the view, and the quad handles edit an element's quad.
import type { IUI } from 'leafer-ui'
import { IDENTITY_QUAD, dragCorner, dragEdge, type Point } from '../warp'
import type { DesignCanvas } from './design-canvas'
import { record } from './history-glue'
import { nodeQuad } from './warp-render'

/** After a change of the tree: warped elements are drawn again from their new state. */
export function warpsAfterChange(canvas: DesignCanvas): void {
  canvas.warps.refresh(canvas.frame)
}

/** After a zoom or pan: the warped surfaces follow the new scale. */
export function warpsAfterViewChange(canvas: DesignCanvas): void {
  canvas.warps.reachAll()
}

export function setQuad(node: IUI, quad: number[]): void {
  node.data = { ...(node.data ?? {}), quad }
}

export function resetQuad(canvas: DesignCanvas, node: IUI | null): void {
  if (!node || !nodeQuad(node)) return
  canvas.change('重置四角透视', (target) => {
    const data = { ...(target.data ?? {}) } as Record<string, unknown>
    delete data.quad
    target.data = data
  }, node)
}

/** One step of a corner drag with warping on: the corner follows the pointer. */
export function dragQuadCornerStep(canvas: DesignCanvas, node: IUI, corner: number, screen: Point): void {
  if (canvas.drag?.kind !== 'quad-corner') canvas.drag = { kind: 'quad-corner', corner, recorded: false }
  const point = node.getInnerPoint(screen)
  const next = dragCorner(nodeQuad(node) ?? IDENTITY_QUAD.slice(), corner, point, node.width ?? 0, node.height ?? 0)
  if (!next) return
  if (!canvas.drag.recorded) {
    record(canvas, '四角透视')
    canvas.drag.recorded = true
  }
  setQuad(node, next)
  canvas.changed()
}

/** One step of an edge drag with warping on: the edge's two corners move together from where they began. */
export function dragQuadEdgeStep(canvas: DesignCanvas, node: IUI, edge: number, point: Point): void {
  if (canvas.drag?.kind !== 'quad-edge') {
    canvas.drag = { kind: 'quad-edge', edge, start: nodeQuad(node) ?? IDENTITY_QUAD.slice(), from: point, recorded: false }
    record(canvas, '透视变形')
    canvas.drag.recorded = true
    return
  }
  const from = canvas.drag.from ?? point
  const next = dragEdge(canvas.drag.start, edge, point.x - from.x, point.y - from.y, node.width ?? 0, node.height ?? 0)
  if (next) {
    setQuad(node, next)
    canvas.changed()
  }
}
