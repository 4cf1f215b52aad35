// The four-corner warp on the canvas: the registry that draws warped elements follows every change of the
// tree and of the view, and the quad handles edit an element's quad.
import type { IUI } from 'leafer-ui'
import { EditorMoveEvent, EditorRotateEvent, EditorScaleEvent, EditorSkewEvent } from '@leafer-in/editor'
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

/**
 * While a warped element is moved, scaled, rotated or skewed with the pointer it is drawn as the cheap
 * preview; the exact warp is drawn again when the pointer is let go. Returns the clean-up.
 */
export function previewWhileTransforming(canvas: DesignCanvas): () => void {
  let pressed = false
  const down = () => (pressed = true)
  const up = () => {
    pressed = false
    endWarpPreview(canvas)
  }
  const transforming = () => {
    // A move by the arrow keys has no release to end a preview: it is drawn exactly at once.
    if (pressed) canvas.warps.setPreview(canvas.selected().filter((node) => nodeQuad(node)))
  }
  window.addEventListener('pointerdown', down, true)
  window.addEventListener('pointerup', up, true)
  window.addEventListener('pointercancel', up, true)
  window.addEventListener('blur', up)
  const editor = canvas.editor
  editor.on(EditorMoveEvent.BEFORE_MOVE, transforming)
  editor.on(EditorScaleEvent.BEFORE_SCALE, transforming)
  editor.on(EditorRotateEvent.BEFORE_ROTATE, transforming)
  editor.on(EditorSkewEvent.BEFORE_SKEW, transforming)
  return () => {
    window.removeEventListener('pointerdown', down, true)
    window.removeEventListener('pointerup', up, true)
    window.removeEventListener('pointercancel', up, true)
    window.removeEventListener('blur', up)
  }
}

/** A drag of the element or of a handle ended: what was previewed is drawn exactly. */
export function endWarpPreview(canvas: DesignCanvas): void {
  if (!canvas.destroyed) canvas.warps.setPreview([])
}

/** A handle drag on a warped element draws it as the preview until the drag ends. */
function previewDuringDrag(canvas: DesignCanvas, node: IUI): void {
  if (!canvas.warps.isPreviewing(node)) canvas.warps.setPreview([node])
}

// The warp switch as the user left it on each element; an element never switched shows whether it is warped.
const warpSwitch = new WeakMap<IUI, boolean>()

/** The warp switch of the selected element: its own, never the one the previous element left behind. */
export function quadEditingOf(node: IUI | null): boolean {
  if (!node) return false
  return warpSwitch.get(node) ?? !!nodeQuad(node)
}

export function rememberQuadEditing(node: IUI | null, on: boolean): void {
  if (node) warpSwitch.set(node, on)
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
  previewDuringDrag(canvas, node)
  // Setting the quad is a property change: the tree's change listener refreshes warps and overlays once.
  setQuad(node, next)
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
    previewDuringDrag(canvas, node)
    setQuad(node, next)
  }
}
