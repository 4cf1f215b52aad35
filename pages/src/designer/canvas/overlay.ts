// The overlay over a single warpable element: its corner, edge and radius handles, where they stand on
// the screen, and what a drag of each does. The editor's own box and handles give way to it.
import type { IUI } from 'leafer-ui'
import {
  EDGE_CORNERS,
  IDENTITY_QUAD,
  cornerDistance,
  dragRadius,
  fitRadius,
  fourRadii,
  oppositeCorner,
  isQuadCapable,
  quadCorners,
  quadToElement,
  quadToScreen,
  radiusHandlesOnScreen,
  resizeByCorner,
  resizeByEdge,
  type Corners,
  type Point,
} from '../warp'
import type { DesignCanvas } from './design-canvas'
import { record } from './history-glue'
import { nodeQuad } from './warp-render'
import { dragQuadCornerStep, dragQuadEdgeStep } from './warp-wiring'

export type Drag =
  | { kind: 'quad-corner'; corner: number; recorded: boolean }
  // fixed: the corner that stays, in the parent's units, as it stood when the drag began.
  | { kind: 'resize-corner'; corner: number; fixed: Point; recorded: boolean }
  | { kind: 'quad-edge'; edge: number; start: number[]; from: Point | null; recorded: boolean }
  | { kind: 'resize-edge'; edge: number; recorded: boolean }
  | { kind: 'radius'; corner: number; offset: number; recorded: boolean }

/** The one selected element when it is one the overlay serves. */
export function overlayTarget(canvas: DesignCanvas): IUI | null {
  const nodes = canvas.selected()
  return nodes.length === 1 && isQuadCapable(nodes[0].tag, nodes[0].data) ? nodes[0] : null
}

/** The quad's corners in view coordinates (the identity when the element has none). */
function screenCorners(node: IUI): Corners {
  const quad = nodeQuad(node) ?? IDENTITY_QUAD.slice()
  return quadCorners(quad, node.width ?? 0, node.height ?? 0).map((p) => node.getWorldPoint(p)) as Corners
}

export function refreshOverlays(canvas: DesignCanvas): void {
  if (canvas.suppress > 0 || canvas.destroyed) return
  const store = canvas.store
  const node = overlayTarget(canvas)
  if (!node) {
    store.quadOverlay = null
    store.radiusOverlay = null
    return
  }
  const corners = screenCorners(node)
  const mids = [0, 1, 2, 3].map((i) => {
    const [a, b] = EDGE_CORNERS[i]
    return { x: (corners[a].x + corners[b].x) / 2, y: (corners[a].y + corners[b].y) / 2 }
  })
  store.quadOverlay = { corners, mids, active: !!nodeQuad(node) }
  store.radiusOverlay = store.radiusHandlesEnabled ? { handles: radiusHandles(node) } : null
}

function toScreen(node: IUI, p: Point): Point {
  if (!nodeQuad(node)) return node.getWorldPoint(p)
  return quadToScreen(screenCorners(node), p, node.width ?? 0, node.height ?? 0)
}

/** A view point in element units: through the inverse of the quad's map on a warped element. */
function toElement(node: IUI, screen: Point): Point {
  if (!nodeQuad(node)) return node.getInnerPoint(screen)
  return quadToElement(screenCorners(node), screen, node.width ?? 0, node.height ?? 0)
}

function radiusHandles(node: IUI): Point[] {
  return radiusHandlesOnScreen((p) => toScreen(node, p), node.cornerRadius, node.width ?? 0, node.height ?? 0)
}

/** The editor's own box and handles give way to the overlay on a single warpable element. */
export function updateEditorStyle(canvas: DesignCanvas): void {
  const editor = canvas.editor
  const overlay = !!overlayTarget(canvas)
  const config = editor.config as Record<string, unknown> | undefined
  if (!config) return
  // The overlay's handles take the place of the box's resize points and lines only, which are hidden
  // and cannot be hit. Resizing, rotating and skewing stay switched on: with resizing off the editor
  // turns any drag of a box point into a rotation, and the rotate points (outside the corners) and the
  // two skew handles would do nothing. The overlay follows the element's transform.
  config.point = overlay ? { opacity: 0, hittable: false } : {}
  config.middlePoint = overlay ? { opacity: 0, hittable: false } : {}
  config.resizeLine = overlay ? { opacity: 0, hittable: false } : {}
  config.strokeWidth = overlay ? 0 : 1
  // The select event comes before the editor has built its box for the new list: restyle after it.
  requestAnimationFrame(() => {
    if (canvas.destroyed || !editor.list.length) return
    try {
      editor.update()
    } catch (error) {
      console.warn('[designer] editor style', error)
    }
  })
}

export function dragQuadCorner(canvas: DesignCanvas, corner: number, screen: Point): void {
  const node = overlayTarget(canvas)
  if (!node || canvas.store.previewing) return
  if (canvas.store.quadEditing) dragQuadCornerStep(canvas, node, corner, screen)
  else dragResizeCorner(canvas, corner, screen)
}

export function dragResizeCorner(canvas: DesignCanvas, corner: number, screen: Point): void {
  const node = overlayTarget(canvas)
  if (!node || canvas.store.previewing) return
  const parent = node.parent as IUI
  if (canvas.drag?.kind !== 'resize-corner') {
    const fixed = parent.getInnerPoint(node.getWorldPoint(oppositeCorner(corner, node.width ?? 0, node.height ?? 0)))
    canvas.drag = { kind: 'resize-corner', corner, fixed, recorded: false }
  }
  if (!canvas.drag.recorded) {
    record(canvas, '缩放元素')
    canvas.drag.recorded = true
  }
  const fixed = node.getInnerPoint(parent.getWorldPoint(canvas.drag.fixed))
  const box = resizeByCorner(corner, node.getInnerPoint(screen), node.width ?? 0, node.height ?? 0, fixed)
  applyBox(node, box)
}

export function dragEdgeHandle(canvas: DesignCanvas, edge: number, screen: Point): void {
  const node = overlayTarget(canvas)
  if (!node || canvas.store.previewing) return
  const point = node.getInnerPoint(screen)
  if (canvas.store.quadEditing) return dragQuadEdgeStep(canvas, node, edge, point)
  if (canvas.drag?.kind !== 'resize-edge') canvas.drag = { kind: 'resize-edge', edge, recorded: false }
  if (!canvas.drag.recorded) {
    record(canvas, '缩放元素')
    canvas.drag.recorded = true
  }
  applyBox(node, resizeByEdge(edge, point, node.width ?? 0, node.height ?? 0))
}

/** The new box in element units: its top-left becomes the origin, in the parent's units (the view is zoomed). */
function applyBox(node: IUI, box: { x: number; y: number; width: number; height: number }): void {
  const parent = node.parent as IUI
  const origin = parent.getInnerPoint(node.getWorldPoint({ x: box.x, y: box.y }))
  node.set({
    x: origin.x,
    y: origin.y,
    width: box.width,
    height: box.height,
    cornerRadius: fitRadius(node.cornerRadius, box.width, box.height) as number,
  })
}

export function startRadiusDrag(canvas: DesignCanvas, corner: number, screen: Point): void {
  const node = overlayTarget(canvas)
  if (!node || canvas.store.previewing) return
  const p = toElement(node, screen)
  const distance = cornerDistance(corner, p, node.width ?? 0, node.height ?? 0)
  canvas.drag = { kind: 'radius', corner, offset: distance - fourRadii(node.cornerRadius)[corner], recorded: false }
}

export function dragRadiusCorner(canvas: DesignCanvas, screen: Point): void {
  const node = overlayTarget(canvas)
  const drag = canvas.drag
  if (!node || drag?.kind !== 'radius') return
  const p = toElement(node, screen)
  const width = node.width ?? 0
  const height = node.height ?? 0
  const radius = dragRadius(cornerDistance(drag.corner, p, width, height), drag.offset, width, height)
  const radii = fourRadii(node.cornerRadius)
  if (radii[drag.corner] === radius) return
  if (!drag.recorded) {
    record(canvas, '调整圆角')
    drag.recorded = true
  }
  radii[drag.corner] = radius
  node.cornerRadius = radii
}
