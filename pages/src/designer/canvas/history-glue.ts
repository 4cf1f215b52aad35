// Between the canvas and its undo history: the state a step keeps, the recording of edits and editor
// transforms, and putting a kept state back on the canvas.
import type { IUIJSONData } from 'leafer-ui'
import { EditorMoveEvent, EditorRotateEvent, EditorScaleEvent, EditorSkewEvent } from '@leafer-in/editor'
import type { HistoryState, Snapshot } from '../history'
import type { DesignCanvas } from './design-canvas'
import { applySelectMode, pathOf, selectPaths, userChildren } from './selection'
import { addNodes, prepareNodes } from './setup'

export function historyState(canvas: DesignCanvas): HistoryState<IUIJSONData> {
  return {
    nodes: userChildren(canvas.frame).map((node) => node.toJSON() as IUIJSONData),
    selection: canvas.selected().map((node) => pathOf(canvas.frame, node)),
  }
}

/** Tells the store whether undo and redo can go on. */
export function historyChanged(canvas: DesignCanvas): boolean {
  canvas.store.canUndo = canvas.history.canUndo
  canvas.store.canRedo = canvas.history.canRedo
  return true
}

/** A move, scale, rotation or skew with the editor's own handles records the state before it. */
export function recordEditorTransforms(canvas: DesignCanvas): void {
  const transform = () => canvas.history.recordTransform(() => historyState(canvas)) && historyChanged(canvas)
  const editor = canvas.editor
  editor.on(EditorMoveEvent.BEFORE_MOVE, transform)
  editor.on(EditorScaleEvent.BEFORE_SCALE, transform)
  editor.on(EditorRotateEvent.BEFORE_ROTATE, transform)
  editor.on(EditorSkewEvent.BEFORE_SKEW, transform)
}

export function record(canvas: DesignCanvas, label: string): void {
  if (canvas.history.record(historyState(canvas), label)) historyChanged(canvas)
}

export function recordEdit(canvas: DesignCanvas): void {
  if (canvas.history.recordEdit(() => historyState(canvas))) historyChanged(canvas)
}

export function undo(canvas: DesignCanvas): void {
  if (canvas.store.previewing) return
  const snapshot = canvas.history.undo(historyState(canvas))
  if (snapshot) apply(canvas, snapshot)
}

export function redo(canvas: DesignCanvas): void {
  if (canvas.store.previewing) return
  const snapshot = canvas.history.redo(historyState(canvas))
  if (snapshot) apply(canvas, snapshot)
}

function apply(canvas: DesignCanvas, snapshot: Snapshot<IUIJSONData>): void {
  canvas.history.applying = true
  try {
    replaceChildren(canvas, snapshot.nodes)
    selectPaths(canvas, snapshot.selection)
  } finally {
    canvas.history.applying = false
  }
  historyChanged(canvas)
  canvas.changed()
}

/** The frame's elements become these, nothing selected. */
export function replaceChildren(canvas: DesignCanvas, nodes: readonly IUIJSONData[]): void {
  canvas.editor.cancel()
  canvas.frame.clear()
  addNodes(canvas.frame, nodes)
  prepareNodes(canvas.frame, canvas.store.selectMode)
  applySelectMode(canvas.frame, canvas.store.selectMode)
}
