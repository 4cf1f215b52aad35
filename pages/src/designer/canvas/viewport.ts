// The view over the canvas: fitting the frame into the view, zoom steps, and what follows a zoom or pan.
import { fitView } from '../layout'
import type { DesignCanvas } from './design-canvas'
import { refreshOverlays } from './overlay'
import { warpsAfterViewChange } from './warp-wiring'

export function fit(canvas: DesignCanvas): void {
  const view = canvas.app.tree
  const store = canvas.store
  // The view element's own size: the canvas may not have followed a panel resize yet.
  const place = fitView(canvas.view.clientWidth, canvas.view.clientHeight, store.canvasWidth, store.canvasHeight)
  if (!place) return
  view.set({ x: place.x, y: place.y, scaleX: place.scale, scaleY: place.scale })
  viewChanged(canvas)
}

export function zoom(canvas: DesignCanvas, step: 'in' | 'out' | 1): void {
  canvas.app.tree.zoom(step)
  viewChanged(canvas)
}

export function viewChanged(canvas: DesignCanvas): void {
  canvas.store.zoomPercent = Math.round((canvas.app.tree.scaleX ?? 1) * 100)
  warpsAfterViewChange(canvas)
  refreshOverlays(canvas)
  updateScreenRect(canvas)
  canvas.viewChanged()
}

/** Where the frame is on the screen, for what the page lays over it. */
function updateScreenRect(canvas: DesignCanvas): void {
  const bounds = canvas.frame.worldBoxBounds
  canvas.store.canvasScreen = { x: bounds.x, y: bounds.y, w: bounds.width, h: bounds.height }
}
