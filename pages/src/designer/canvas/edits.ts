// Adding, copying, deleting and editing elements: each change records the state before it.
import { UI, type IUI } from 'leafer-ui'
import type { DesignCanvas } from './design-canvas'
import { record, recordEdit } from './history-glue'
import { kids, newElement, prepareNodes, type AddKind } from './setup'

export function addElement(canvas: DesignCanvas, kind: AddKind, url?: string): IUI | null {
  const store = canvas.store
  if (store.previewing) return null
  const node = newElement(kind, store.canvasWidth, store.canvasHeight, url)
  const label = kind === 'Image' ? '添加图片' : kind === 'SVG' ? '添加SVG' : '添加' + node.tag
  record(canvas, label)
  canvas.frame.add(node)
  canvas.editor.select(node)
  return node
}

/** The editor's copy gesture (Alt and drag): the copy goes right above its original. */
export function copySelected(canvas: DesignCanvas): boolean {
  const selected = canvas.selected()
  const [only] = selected
  if (!only || selected.length !== 1 || canvas.store.previewing || !only.parent) return false
  record(canvas, '复制元素')
  const clone = UI.one(only.toJSON()) as IUI
  const parent = only.parent as IUI
  parent.add(clone, kids(parent).indexOf(only) + 1)
  prepareNodes(parent, canvas.store.selectMode)
  canvas.editor.select(clone)
  return true
}

export function deleteSelected(canvas: DesignCanvas): void {
  const nodes = canvas.selected()
  if (!nodes.length || canvas.store.previewing) return
  record(canvas, '删除元素')
  canvas.editor.cancel()
  for (const node of nodes) node.destroy()
}

/** One property edit of an element, merged into the running burst. */
export function editElement(canvas: DesignCanvas, values: Record<string, unknown>, target: IUI | null): void {
  if (!target || canvas.store.previewing) return
  recordEdit(canvas)
  target.set(values as never)
  if ('fontFamily' in values) target.forceUpdate('fontFamily')
  // Data-only keys (the role, the quad) change no layout: the panels are told here.
  canvas.changed()
}

/**
 * The rotation typed in the properties panel: the element turns about its centre, as under the rotate
 * handle, so that its place does not jump. Setting the attribute alone would turn it about its origin.
 */
export function rotateElement(canvas: DesignCanvas, degrees: number, target: IUI | null): void {
  if (!target || canvas.store.previewing || !Number.isFinite(degrees)) return
  const by = degrees - (target.rotation ?? 0)
  if (by === 0) return
  recordEdit(canvas)
  target.rotateOf('center', by)
  canvas.changed()
}

/** A labelled change of an element (binding, reset of the warp). */
export function changeElement(canvas: DesignCanvas, label: string, apply: (node: IUI) => void, target: IUI | null): void {
  if (!target || canvas.store.previewing) return
  record(canvas, label)
  apply(target)
  canvas.changed()
}

/** Re-lays out every text: a font that loaded (or failed) changes its measures. */
export function remeasureTexts(frame: IUI): void {
  const visit = (node: IUI) => {
    if (node.tag === 'Text') node.forceUpdate('fontFamily')
    node.children?.forEach((child) => visit(child as IUI))
  }
  visit(frame)
}
