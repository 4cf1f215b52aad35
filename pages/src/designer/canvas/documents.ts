// Opening a material document on the canvas and building the document and thumbnail to save.
import { Group, UI, type IUI, type IUIJSONData } from 'leafer-ui'
import { canvas_to_doc, doc_to_canvas, normalize_doc, type MaterialDoc } from '@/material-doc'
import type { DesignCanvas } from './design-canvas'
import { historyChanged } from './history-glue'
import { applySelectMode, boxTopLeft, userChildren } from './selection'
import { addNodes, prepareNodes } from './setup'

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
    // Only the exported node's warps: a refresh of that node alone would unwarp everything else meanwhile.
    canvas.warps.include(node)
    let thumbnail: string | undefined
    try {
      const result = await node.export('png', { pixelRatio: 0.5 })
      if (typeof result.data === 'string' && result.data.startsWith('data:')) thumbnail = result.data
    } catch {
      thumbnail = undefined
    }
    const json = node.toJSON() as IUIJSONData
    if (temporary) delete json.data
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
