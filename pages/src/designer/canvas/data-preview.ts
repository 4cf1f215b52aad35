// The data preview: sample match data put into the elements by their roles, everything locked, and the
// design as it was given back when the preview ends.
import type { IUI, IUIJSONData } from 'leafer-ui'
import type { SelectionPath } from '../history'
import { previewPatches } from '../preview'
import type { DesignCanvas } from './design-canvas'
import { replaceChildren } from './history-glue'
import { findById, nodeAt, pathOf, selectPaths, userChildren } from './selection'

export function startPreview(canvas: DesignCanvas): boolean {
  const frame = canvas.frame
  const top = userChildren(frame)
  if (!top.length) return false
  canvas.previewNodes = top.map((node) => node.toJSON() as IUIJSONData)
  canvas.previewSelection = canvas.selected().map((node) => pathOf(frame, node))
  canvas.previewKept = keptLayerState(canvas)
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
    restoreLayerState(canvas, canvas.previewKept)
    selectPaths(canvas, canvas.previewSelection)
  } finally {
    canvas.history.applying = false
    canvas.previewSelection = []
    canvas.previewKept = { expanded: [], locked: [] }
  }
  canvas.changed()
}

/**
 * What the layer list showed besides the elements themselves: expanded groups (kept by inner id, which a
 * rebuilt element does not keep) and locked elements, by their paths from the frame.
 */
export interface KeptLayerState {
  expanded: SelectionPath[]
  locked: SelectionPath[]
}

function keptLayerState(canvas: DesignCanvas): KeptLayerState {
  const frame = canvas.frame
  const expanded = Object.keys(canvas.store.expandedGroups)
    .filter((id) => canvas.store.expandedGroups[Number(id)])
    .map((id) => findById(frame, Number(id)))
    .filter((node): node is IUI => !!node)
    .map((node) => pathOf(frame, node))
  const locked: SelectionPath[] = []
  const visit = (parent: IUI) =>
    userChildren(parent).forEach((node) => {
      if (node.locked === true) locked.push(pathOf(frame, node))
      visit(node)
    })
  visit(frame)
  return { expanded, locked }
}

function restoreLayerState(canvas: DesignCanvas, kept: KeptLayerState): void {
  const at = (path: SelectionPath) => nodeAt(canvas.frame, path)
  for (const path of kept.locked) {
    const node = at(path)
    if (node) node.locked = true
  }
  const expanded: Record<number, boolean> = {}
  for (const path of kept.expanded) {
    const node = at(path)
    if (node) expanded[node.innerId] = true
  }
  canvas.store.expandedGroups = expanded
}
