// Opening a material document on the canvas and building the document and thumbnail to save.
import { Group, UI, type IUI, type IUIJSONData } from 'leafer-ui'
import { canvas_to_doc, doc_to_canvas, normalize_doc, type MaterialDoc } from '@/material-doc'
import type { DesignCanvas } from './design-canvas'
import { historyChanged } from './history-glue'
import { applySelectMode, boxTopLeft, userChildren } from './selection'
import { putPathSizes, type MeasuredNode } from './path-size'
import { addNodes, prepareNodes } from './setup'
import { thumbnailRegion } from './thumbnail'

/** Opens a document: the history starts empty. */
export function loadDoc(canvas: DesignCanvas, doc: MaterialDoc): void {
  const store = canvas.store
  canvas.editor.cancel()
  const nodes = doc_to_canvas(normalize_doc(doc)) as unknown as IUIJSONData[]
  canvas.frame.clear()
  addNodes(canvas.frame, Array.isArray(nodes) ? nodes : [])
  prepareNodes(canvas.frame, store.selectMode)
  canvas.history.clear()
  historyChanged(canvas)
  store.animationClips = Array.isArray(doc.animationClips) ? doc.animationClips : []
  store.selectMode = 'element'
  applySelectMode(canvas.frame, store.selectMode)
  const top = userChildren(canvas.frame)
  store.expandedGroups = top.length === 1 && top[0].children?.length ? { [top[0].innerId]: true } : {}
  canvas.changed()
}

/** The design's elements as node JSON: during a data preview, those the preview gives back at its end. */
export function designNodes(canvas: DesignCanvas): IUIJSONData[] {
  return canvas.previewNodes ?? userChildren(canvas.frame).map((node) => node.toJSON() as IUIJSONData)
}

/** An empty canvas with an empty history. */
export function resetDoc(canvas: DesignCanvas): void {
  canvas.editor.cancel()
  canvas.frame.clear()
  canvas.history.clear()
  historyChanged(canvas)
  canvas.changed()
}

/**
 * The document and thumbnail of the design as it is. The temporary group and the suppression of
 * refreshes are undone whatever happens.
 */
export async function buildDoc(canvas: DesignCanvas, name: string, type: string): Promise<{ doc: MaterialDoc; thumbnail?: string } | null> {
  const top = userChildren(canvas.frame)
  if (!top.length) return null
  canvas.suppress++
  let temporary: Group | null = null
  try {
    const thumbnail = await exportThumbnail(canvas, top)
    let node: IUI
    if (top.length === 1 && top[0].children?.length) {
      node = top[0]
    } else {
      // Marked internal while it exists: the layer list and the change listeners never see it.
      temporary = new Group({ data: { internal: true } })
      const corner = boxTopLeft(top)
      const x0 = Math.round(corner.x)
      const y0 = Math.round(corner.y)
      temporary.set({ x: x0, y: y0 })
      for (const child of top) {
        const json = child.toJSON() as IUIJSONData & { editable?: boolean }
        delete json.editable
        const copy = UI.one(json) as IUI
        copy.x = (copy.x ?? 0) - x0
        copy.y = (copy.y ?? 0) - y0
        temporary.add(copy)
      }
      canvas.frame.add(temporary)
      node = temporary
    }
    node.updateLayout()
    const json = node.toJSON() as IUIJSONData
    if (temporary) delete json.data
    putPathSizes(node as unknown as MeasuredNode, json)
    const doc = normalize_doc(canvas_to_doc(json, name, type))
    return { doc, thumbnail }
  } finally {
    temporary?.destroy()
    canvas.suppress--
    if (canvas.suppress === 0) {
      canvas.warps.refresh(canvas.frame)
      canvas.refreshOverlays()
    }
  }
}

/**
 * The PNG thumbnail (half the design's pixels) of what the frame shows of the elements: exported from
 * the frame, which clips them as the canvas does. A failed export gives no thumbnail.
 */
async function exportThumbnail(canvas: DesignCanvas, top: readonly IUI[]): Promise<string | undefined> {
  const frame = canvas.frame
  frame.updateLayout()
  const region = thumbnailRegion(top.map((node) => node.getBounds('render', frame)), frame.width ?? 0, frame.height ?? 0)
  if (!region) return undefined
  // The export's clip is measured from the corner of what it would export whole.
  const whole = frame.getBounds('render', 'local')
  const clip = { ...region, x: region.x - whole.x, y: region.y - whole.y }
  try {
    const result = await frame.export('png', { pixelRatio: 0.5, clip })
    return typeof result.data === 'string' && result.data.startsWith('data:') ? result.data : undefined
  } catch {
    return undefined
  }
}
