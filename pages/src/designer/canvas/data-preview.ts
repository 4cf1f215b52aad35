// The data preview: sample match data put into the elements by their roles, everything locked, and the
// design as it was given back when the preview ends.
import type { IUI, IUIJSONData } from 'leafer-ui'
import { previewPatches } from '../preview'
import type { DesignCanvas } from './design-canvas'
import { replaceChildren } from './history-glue'
import { pathOf, selectPaths, userChildren } from './selection'

export function startPreview(canvas: DesignCanvas): boolean {
  const frame = canvas.frame
  const top = userChildren(frame)
  if (!top.length) return false
  canvas.previewNodes = top.map((node) => node.toJSON() as IUIJSONData)
  canvas.previewSelection = canvas.selected().map((node) => pathOf(frame, node))
  canvas.editor.cancel()
  canvas.history.paused = true
  canvas.store.previewing = true
  const all: IUI[] = []
  const visit = (parent: IUI) =>
    userChildren(parent).forEach((node) => {
      all.push(node)
      visit(node)
    })
  visit(frame)
  const patches = previewPatches(all.map((node) => ({ role: typeof node.className === 'string' ? node.className : '' })))
  all.forEach((node, i) => {
    node.locked = true
    const patch = patches[i]
    if (patch) node.set(patch)
  })
  return true
}

export function stopPreview(canvas: DesignCanvas): void {
  if (!canvas.previewNodes) return
  const nodes = canvas.previewNodes
  canvas.previewNodes = null
  canvas.history.applying = true
  canvas.history.paused = false
  canvas.store.previewing = false
  try {
    replaceChildren(canvas, nodes)
    selectPaths(canvas, canvas.previewSelection)
  } finally {
    canvas.history.applying = false
    canvas.previewSelection = []
  }
  canvas.changed()
}
