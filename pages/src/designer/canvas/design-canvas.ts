// The design surface: the canvas editor with its frame, the history, the warps and the overlays. Every
// change goes through here, so that the history records the state before it and the store shows the state
// after it. Each concern lives in a file of its own beside this one; this class holds the state they
// share and is the one face the views use.
import { ChildEvent, PropertyEvent, MoveEvent, ZoomEvent, type App, type Box, type IUI, type IUIJSONData } from 'leafer-ui'
import { EditorEvent } from '@leafer-in/editor'
import type { MaterialDoc } from '@/material-doc'
import { DesignHistory, type HistoryState, type SelectionPath } from '../history'
import type { AlignMode, DistributeMode } from '../arrange'
import type { DesignerStore } from '../store'
import type { Point } from '../warp'
import { WarpRegistry } from './warp-render'
import { Rulers } from './rulers'
import { SkewHandles } from './skew-handles'
import type { Snap } from 'leafer-x-easy-snap'
import {
  GROUP_HIT_REFRESH_MS,
  SELECT_COLOUR,
  addNodes,
  createApp,
  createFrame,
  createSnap,
  fitAllGroupHits,
  isInternal,
  prepareNodes,
  watchCopyKeys,
  type AddKind,
} from './setup'
import * as selection from './selection'
import * as historyGlue from './history-glue'
import * as documents from './documents'
import * as edits from './edits'
import * as layers from './layers'
import * as preview from './data-preview'
import * as overlay from './overlay'
import { keepPressOnSelected } from './press-select'
import * as viewport from './viewport'
import {
  endWarpPreview,
  previewWhileTransforming,
  quadEditingOf,
  rememberQuadEditing,
  resetQuad,
  warpsAfterChange,
} from './warp-wiring'

export { SELECT_COLOUR, isInternal, kindOf, type AddKind } from './setup'
export type { LayerRow } from './selection'

export class DesignCanvas {
  readonly app: App
  frame!: Box
  readonly history = new DesignHistory<IUIJSONData>()
  readonly warps = new WarpRegistry()
  // The state below is shared with the concern files beside this one, not with the views.
  /** Save and snapshot building nest this; overlays and warps wait until it is back to zero. */
  suppress = 0
  previewNodes: IUIJSONData[] | null = null
  // What was selected when the preview began: selected again when it ends, so that the state the next
  // undo keeps (and its redo brings back) still has the user's selection.
  previewSelection: SelectionPath[] = []
  previewKept: preview.KeptLayerState = { expanded: [], locked: [] }
  drag: overlay.Drag | null = null
  destroyed = false
  private hitTimer: ReturnType<typeof setTimeout> | null = null
  private changePending = false
  private rulers: Rulers | null = null
  private snap: Snap | null = null
  private stopCopyKeys: () => void = () => undefined
  private stopPreviewWatch: (() => void) | null = null

  constructor(
    readonly view: HTMLElement,
    readonly store: DesignerStore,
  ) {
    this.app = createApp(view, () => edits.copySelected(this))
    this.buildFrame([])
    this.listen()
    this.rulers = new Rulers(view, this.app, () => this.selected())
    if (this.editor) new SkewHandles(this.editor as never, SELECT_COLOUR)
    this.snap = createSnap(this.app, this.frame)
    this.stopCopyKeys = watchCopyKeys(view)
  }

  // ---------------------------------------------------------------- tree helpers

  get editor() {
    return this.app.editor
  }

  userChildren(parent: IUI = this.frame): IUI[] {
    return selection.userChildren(parent)
  }

  selected(): IUI[] {
    return (this.editor?.list ?? []).filter((node) => !isInternal(node)) as IUI[]
  }

  first(): IUI | null {
    return this.selected()[0] ?? null
  }

  findById(id: number): IUI | null {
    return selection.findById(this.frame, id)
  }

  state(): HistoryState<IUIJSONData> {
    return historyGlue.historyState(this)
  }

  // ---------------------------------------------------------------- events

  private listen(): void {
    const tree = this.app.tree
    // The library raises an attribute's layout flag (its opacity, its place, its box) only after the
    // attribute's change event has run. Whatever measures the tree inside that event lays it out before the
    // flag is up, and the change never reaches the screen: a hidden layer stays drawn, an aligned element
    // stays at its old place. The follow-up therefore waits until the attribute has been set, once for
    // every change made in one go.
    const changed = (event: { target?: unknown }) => {
      if (this.destroyed || isInternal(event.target)) return
      this.scheduleGroupHits()
      if (this.changePending) return
      this.changePending = true
      queueMicrotask(() => {
        this.changePending = false
        if (!this.destroyed) this.changed()
      })
    }
    tree.on(PropertyEvent.CHANGE, changed)
    tree.on(ChildEvent.ADD, changed)
    tree.on(ChildEvent.REMOVE, changed)
    tree.on(ZoomEvent.ZOOM, () => viewport.viewChanged(this))
    tree.on(MoveEvent.MOVE, () => viewport.viewChanged(this))
    const editor = this.editor
    editor.on(EditorEvent.SELECT, () => {
      this.history.selectionChanged()
      this.drag = null
      this.store.selectedIds = this.selected().map((node) => node.innerId)
      this.store.quadEditing = quadEditingOf(overlay.overlayTarget(this))
      this.refreshOverlays()
      overlay.updateEditorStyle(this)
      this.rulers?.schedule()
    })
    historyGlue.recordEditorTransforms(this)
    keepPressOnSelected(this)
    this.stopPreviewWatch = previewWhileTransforming(this)
  }

  /** After every change of the tree: the panels are told, warps and overlays follow unless a save holds them. */
  changed(): void {
    this.store.elementsVersion++
    if (this.suppress === 0) {
      warpsAfterChange(this)
      this.refreshOverlays()
      this.rulers?.schedule()
    }
  }

  /** After a zoom or pan: the rulers show the new scale and place. */
  viewChanged(): void {
    this.rulers?.schedule()
  }

  // ---------------------------------------------------------------- frame and group hit rectangles

  private buildFrame(nodes: IUIJSONData[]): void {
    this.frame?.destroy()
    this.frame = createFrame(this.store.canvasWidth, this.store.canvasHeight)
    this.app.tree.add(this.frame)
    addNodes(this.frame, nodes)
    prepareNodes(this.frame, this.store.selectMode)
    this.snap?.updateConfig({ parentContainer: this.frame as never })
  }

  private scheduleGroupHits(): void {
    if (this.hitTimer) return
    this.hitTimer = setTimeout(() => {
      this.hitTimer = null
      if (this.destroyed) return
      fitAllGroupHits(this.frame)
    }, GROUP_HIT_REFRESH_MS)
  }

  // ---------------------------------------------------------------- view

  fit(): void {
    viewport.fit(this)
  }

  zoom(step: 'in' | 'out' | 1): void {
    viewport.zoom(this, step)
  }

  // ---------------------------------------------------------------- history

  record(label: string): void {
    historyGlue.record(this, label)
  }

  recordEdit(): void {
    historyGlue.recordEdit(this)
  }

  undo(): void {
    historyGlue.undo(this)
  }

  redo(): void {
    historyGlue.redo(this)
  }

  // ---------------------------------------------------------------- documents

  /** Opens a document: the history starts empty. */
  loadDoc(doc: MaterialDoc): void {
    documents.loadDoc(this, doc)
  }

  reset(): void {
    documents.resetDoc(this)
  }

  designNodes(): IUIJSONData[] {
    return documents.designNodes(this)
  }

  buildDoc(name: string, type: string): Promise<{ doc: MaterialDoc; thumbnail?: string } | null> {
    return documents.buildDoc(this, name, type)
  }

  // ---------------------------------------------------------------- adding, copying, deleting, editing

  add(kind: AddKind, url?: string): IUI | null {
    return edits.addElement(this, kind, url)
  }

  deleteSelected(): void {
    edits.deleteSelected(this)
  }

  /** One property edit of the first selected element, merged into the running burst. */
  edit(values: Record<string, unknown>, target: IUI | null = this.first()): void {
    edits.editElement(this, values, target)
  }

  /** The rotation from the properties panel, about the element's centre. */
  rotate(degrees: number, target: IUI | null = this.first()): void {
    edits.rotateElement(this, degrees, target)
  }

  /** A labelled change of the first selected element (binding, reset of the warp). */
  change(label: string, apply: (node: IUI) => void, target: IUI | null = this.first()): void {
    edits.changeElement(this, label, apply, target)
  }

  remeasureTexts(): void {
    edits.remeasureTexts(this.frame)
  }

  // ---------------------------------------------------------------- layers, groups, align

  layerRows(): selection.LayerRow[] {
    return selection.layerRows(this)
  }

  selectById(id: number, add = false): void {
    selection.selectById(this, id, add)
  }

  setVisible(id: number, visible: boolean): void {
    layers.setVisible(this, id, visible)
  }

  setLocked(id: number, locked: boolean): void {
    layers.setLocked(this, id, locked)
  }

  moveToEnd(id: number, top: boolean): void {
    layers.moveToEnd(this, id, top)
  }

  group(): string | null {
    return layers.groupSelected(this)
  }

  ungroup(): string | null {
    return layers.ungroupSelected(this)
  }

  /** Moves an element into a group ("移入组"), or one level up when target is null ("移出组"). */
  moveInto(id: number, targetId: number | null): void {
    layers.moveInto(this, id, targetId)
  }

  align(mode: AlignMode): void {
    layers.align(this, mode)
  }

  distribute(mode: DistributeMode): void {
    layers.distribute(this, mode)
  }

  setSelectMode(mode: 'element' | 'group'): void {
    selection.setSelectMode(this, mode)
  }

  // ---------------------------------------------------------------- canvas size

  resize(width: number, height: number): void {
    const w = Math.max(1, Math.round(width))
    const h = Math.max(1, Math.round(height))
    const nodes = this.userChildren().map((node) => node.toJSON() as IUIJSONData)
    this.editor.cancel()
    this.store.canvasWidth = w
    this.store.canvasHeight = h
    this.buildFrame(nodes)
    selection.applySelectMode(this.frame, this.store.selectMode)
    this.fit()
    this.changed()
  }

  // ---------------------------------------------------------------- data preview

  startPreview(): boolean {
    return preview.startPreview(this)
  }

  stopPreview(): void {
    preview.stopPreview(this)
  }

  // ---------------------------------------------------------------- warp overlay and drags

  refreshOverlays(): void {
    overlay.refreshOverlays(this)
  }

  setQuadEditing(on: boolean): void {
    rememberQuadEditing(overlay.overlayTarget(this), on)
    this.store.quadEditing = on
    this.refreshOverlays()
  }

  resetQuad(): void {
    resetQuad(this, overlay.overlayTarget(this))
  }

  dragQuadCorner(corner: number, screen: Point): void {
    overlay.dragQuadCorner(this, corner, screen)
  }

  endQuadDrag(): void {
    this.drag = null
    endWarpPreview(this)
  }

  dragResizeCorner(corner: number, screen: Point): void {
    overlay.dragResizeCorner(this, corner, screen)
  }

  endResizeDrag(): void {
    this.drag = null
    endWarpPreview(this)
  }

  dragEdgeHandle(edge: number, screen: Point): void {
    overlay.dragEdgeHandle(this, edge, screen)
  }

  endEdgeDrag(): void {
    this.drag = null
    endWarpPreview(this)
  }

  setRadiusHandlesEnabled(on: boolean): void {
    this.store.radiusHandlesEnabled = on
    this.refreshOverlays()
  }

  startRadiusDrag(corner: number, screen: Point): void {
    overlay.startRadiusDrag(this, corner, screen)
  }

  dragRadiusCorner(screen: Point): void {
    overlay.dragRadiusCorner(this, screen)
  }

  endRadiusDrag(): void {
    this.drag = null
  }

  destroy(): void {
    this.destroyed = true
    if (this.hitTimer) clearTimeout(this.hitTimer)
    this.stopPreviewWatch?.()
    this.warps.destroy()
    this.snap?.destroy()
    this.rulers?.destroy()
    this.stopCopyKeys()
    this.app.destroy()
  }
}
