// The design surface: the canvas editor with its frame, the history, the warps and the overlays. Every
// change goes through here, so that the history records the state before it and the store shows the state
// after it.
import {
  App,
  Box,
  ChildEvent,
  Ellipse,
  Group,
  Image,
  Line,
  Path,
  Polygon,
  PropertyEvent,
  Rect,
  Star,
  Text,
  UI,
  type IUI,
  type IUIJSONData,
} from 'leafer-ui'
import '@leafer-in/editor'
import '@leafer-in/resize'
import '@leafer-in/view'
import '@leafer-in/viewport'
import '@leafer-in/export'
import '@leafer-in/text-editor'
import { type Editor, EditorEvent, EditorMoveEvent, EditorRotateEvent, EditorScaleEvent, EditorSkewEvent } from '@leafer-in/editor'
import { ZoomEvent, MoveEvent } from 'leafer-ui'
import { canvas_to_doc, doc_to_canvas, normalize_doc, type MaterialDoc } from '@/material-doc'
import { DesignHistory, type HistoryState, type SelectionPath, type Snapshot } from '../history'
import { alignShifts, distributeShifts, type AlignMode, type DistributeMode } from '../arrange'
import { previewPatches } from '../preview'
import { fitView } from '../layout'
import type { DesignerStore } from '../store'
import {
  EDGE_CORNERS,
  IDENTITY_QUAD,
  bilinear,
  cornerDistance,
  dragCorner,
  dragEdge,
  dragRadius,
  fitRadius,
  fourRadii,
  inverseBilinear,
  isQuadCapable,
  quadCorners,
  radiusHandlePoint,
  resizeByCorner,
  resizeByEdge,
  unitSize,
  type Corners,
  type Point,
} from '../warp'
import { WarpRegistry, nodeQuad } from './warp-render'
import { Rulers } from './rulers'
import { SkewHandles } from './skew-handles'
import { Snap } from 'leafer-x-easy-snap'

export const SELECT_COLOUR = '#00cdcd'
const EDIT_CONFIG = { editSize: 'size', lockRatio: 'corner' } as const
const GROUP_HIT_REFRESH_MS = 60

export type AddKind = 'Rect' | 'Text' | 'Image' | 'Line' | 'Path' | 'SVG' | 'Star' | 'Polygon' | 'Ellipse'

// The toJSON of a text drops keys the library does not know; scrolling texts keep their speed.
Text.addAttr('scrollSpeed', 0)

export function isInternal(node: unknown): boolean {
  const data = (node as IUI | undefined)?.data
  return !!data && (data as { internal?: unknown }).internal === true
}

export function kindOf(node: IUI): string {
  if (node.tag === 'Image' && (node.data as { matType?: unknown } | undefined)?.matType === 'svg') return 'SVG'
  return node.tag
}

const kids = (node: IUI): IUI[] => (node.children ?? []) as IUI[]

const isGroupLike = (node: IUI) => node.tag === 'Group' || node.tag === 'Box'

export interface LayerRow {
  id: number
  depth: number
  kind: string
  role: string
  position: number
  isGroup: boolean
  expanded: boolean
  visible: boolean
  locked: boolean
  selected: boolean
}

type Drag =
  | { kind: 'quad-corner'; corner: number; recorded: boolean }
  | { kind: 'resize-corner'; corner: number; recorded: boolean }
  | { kind: 'quad-edge'; edge: number; start: number[]; from: Point | null; recorded: boolean }
  | { kind: 'resize-edge'; edge: number; recorded: boolean }
  | { kind: 'radius'; corner: number; offset: number; recorded: boolean }

export class DesignCanvas {
  readonly app: App
  frame!: Box
  readonly history = new DesignHistory<IUIJSONData>()
  readonly warps = new WarpRegistry()
  /** Save and snapshot building nest this; overlays and warps wait until it is back to zero. */
  private suppress = 0
  private hitTimer: ReturnType<typeof setTimeout> | null = null
  private previewNodes: IUIJSONData[] | null = null
  // What was selected when the preview began: selected again when it ends, so that the state the next
  // undo keeps (and its redo brings back) still has the user's selection.
  private previewSelection: SelectionPath[] = []
  private drag: Drag | null = null
  private destroyed = false
  private rulers: Rulers | null = null
  private snap: Snap | null = null

  constructor(
    private readonly view: HTMLElement,
    private readonly store: DesignerStore,
  ) {
    this.app = new App({
      view,
      tree: { type: 'design' },
      zoom: { min: 0.05, max: 16 },
      pointSnap: true,
      pixelSnap: true,
      wheel: { zoomMode: true },
      editor: {
        stroke: SELECT_COLOUR,
        area: { dashPattern: [3, 2], stroke: SELECT_COLOUR, fill: 'rgba(0,205,205,0.08)' },
        multipleSelect: true,
        skewable: true,
        onCopy: () => this.copySelected(),
        beforeSelect: ({ target }: { target: IUI }) => (isInternal(target) ? false : true),
      },
    } as ConstructorParameters<typeof App>[0])
    this.buildFrame([])
    this.listen()
    this.rulers = new Rulers(view, this.app, () => this.selected())
    if (this.editor) new SkewHandles(this.editor as unknown as Editor, SELECT_COLOUR)
    // Moves snap to the edges and centre lines of the frame and of the other elements.
    this.snap = new Snap(this.app as never, {
      parentContainer: this.frame as never,
      filter: (element: unknown) => !isInternal(element),
      snapSize: 5,
      lineColor: SELECT_COLOUR,
      showLine: true,
      showLinePoints: true,
      showDistanceLabels: true,
      showEqualSpacingBoxes: true,
      distanceLabelStyle: { line: { dashPattern: [4, 2] } },
    })
    this.snap.enable(true)
  }

  // ---------------------------------------------------------------- tree helpers

  get editor() {
    return this.app.editor
  }

  userChildren(parent: IUI = this.frame): IUI[] {
    return ((parent.children ?? []) as IUI[]).filter((child) => !isInternal(child))
  }

  selected(): IUI[] {
    return (this.editor?.list ?? []).filter((node) => !isInternal(node)) as IUI[]
  }

  first(): IUI | null {
    return this.selected()[0] ?? null
  }

  findById(id: number): IUI | null {
    let found: IUI | null = null
    const visit = (node: IUI) => {
      if (found) return
      if (node.innerId === id) found = node
      else node.children?.forEach((child) => visit(child as IUI))
    }
    visit(this.frame)
    return found
  }

  private pathOf(node: IUI): SelectionPath {
    const path: number[] = []
    let at: IUI | null = node
    while (at && at !== this.frame && at.parent) {
      path.unshift(kids(at.parent as IUI).indexOf(at))
      at = at.parent as IUI
    }
    return at === this.frame ? path : []
  }

  private nodeAt(path: SelectionPath): IUI | null {
    let at: IUI | undefined = this.frame
    for (const index of path) at = at?.children?.[index] as IUI | undefined
    return at && at !== this.frame ? at : null
  }

  state(): HistoryState<IUIJSONData> {
    return {
      nodes: this.userChildren().map((node) => node.toJSON() as IUIJSONData),
      selection: this.selected().map((node) => this.pathOf(node)),
    }
  }

  // ---------------------------------------------------------------- events

  private listen(): void {
    const tree = this.app.tree
    const changed = (event: { target?: unknown }) => {
      if (this.destroyed || isInternal(event.target)) return
      this.scheduleGroupHits()
      this.changed()
    }
    tree.on(PropertyEvent.CHANGE, changed)
    tree.on(ChildEvent.ADD, changed)
    tree.on(ChildEvent.REMOVE, changed)
    tree.on(ZoomEvent.ZOOM, () => this.viewChanged())
    tree.on(MoveEvent.MOVE, () => this.viewChanged())
    const editor = this.editor
    editor.on(EditorEvent.SELECT, () => {
      this.history.selectionChanged()
      this.drag = null
      this.store.selectedIds = this.selected().map((node) => node.innerId)
      this.refreshOverlays()
      this.updateEditorStyle()
    })
    const transform = () => this.history.recordTransform(() => this.state()) && this.historyChanged()
    editor.on(EditorMoveEvent.BEFORE_MOVE, transform)
    editor.on(EditorScaleEvent.BEFORE_SCALE, transform)
    editor.on(EditorRotateEvent.BEFORE_ROTATE, transform)
    editor.on(EditorSkewEvent.BEFORE_SKEW, transform)
  }

  private changed(): void {
    this.store.elementsVersion++
    if (this.suppress === 0) {
      this.warps.refresh(this.frame)
      this.refreshOverlays()
    }
  }

  private viewChanged(): void {
    this.store.zoomPercent = Math.round((this.app.tree.scaleX ?? 1) * 100)
    this.warps.reachAll()
    this.refreshOverlays()
    this.updateScreenRect()
  }

  private historyChanged(): boolean {
    this.store.canUndo = this.history.canUndo
    this.store.canRedo = this.history.canRedo
    return true
  }

  private updateScreenRect(): void {
    const bounds = this.frame.worldBoxBounds
    this.store.canvasScreen = { x: bounds.x, y: bounds.y, w: bounds.width, h: bounds.height }
  }

  // ---------------------------------------------------------------- frame and group hit rectangles

  private buildFrame(nodes: IUIJSONData[]): void {
    this.frame?.destroy()
    this.frame = new Box({
      x: 0,
      y: 0,
      width: this.store.canvasWidth,
      height: this.store.canvasHeight,
      overflow: 'hide',
      fill: 'rgba(0,0,0,0)',
      editable: false,
      hittable: true,
      // A clipping box whose children reach past it (an element dragged partly off the canvas, or a
      // warp's spread) is hit-tested itself before its children: without a hit of its own nothing in
      // it could be picked then. It is not editable, so a click on its empty area still selects nothing.
      hitSelf: true,
    })
    this.app.tree.add(this.frame)
    for (const json of nodes) this.frame.add(UI.one(json) as IUI)
    this.prepareNodes(this.frame)
    this.snap?.updateConfig({ parentContainer: this.frame as never })
  }

  /** Every group gets its hit rectangle, every element the edit settings and editability. */
  private prepareNodes(parent: IUI): void {
    for (const child of (parent.children ?? []) as IUI[]) {
      if (isInternal(child)) continue
      child.editable = true
      if (isGroupLike(child) && child.tag === 'Group') {
        this.ensureGroupHit(child)
        child.hitChildren = this.store.selectMode === 'element'
        this.prepareNodes(child)
      } else if (child.tag === 'Box') {
        this.prepareNodes(child)
        child.editConfig = { ...EDIT_CONFIG }
      } else {
        child.editConfig = { ...EDIT_CONFIG }
        if (child.tag === 'Text') (child as Text).resizeFontSize = false
      }
    }
  }

  private ensureGroupHit(group: IUI): void {
    const first = group.children?.[0]
    if (first && isInternal(first)) return this.fitGroupHit(group)
    const hit = new Rect({
      data: { internal: true },
      fill: 'rgba(0,0,0,0)',
      hitFill: 'all',
      editable: false,
      width: 0.001,
      height: 0.001,
    })
    group.add(hit, 0)
    this.fitGroupHit(group)
  }

  private fitGroupHit(group: IUI): void {
    const [hit, ...others] = group.children as IUI[]
    if (!hit || !isInternal(hit)) return
    let x0 = Infinity
    let y0 = Infinity
    let x1 = -Infinity
    let y1 = -Infinity
    for (const child of others) {
      if (isInternal(child)) continue
      const b = child.getBounds('box', 'local')
      x0 = Math.min(x0, b.x)
      y0 = Math.min(y0, b.y)
      x1 = Math.max(x1, b.x + b.width)
      y1 = Math.max(y1, b.y + b.height)
    }
    if (!Number.isFinite(x0)) return
    hit.set({ x: x0, y: y0, width: Math.max(0.001, x1 - x0), height: Math.max(0.001, y1 - y0) })
  }

  private scheduleGroupHits(): void {
    if (this.hitTimer) return
    this.hitTimer = setTimeout(() => {
      this.hitTimer = null
      if (this.destroyed) return
      const visit = (node: IUI) => {
        for (const child of (node.children ?? []) as IUI[]) {
          if (child.tag === 'Group') {
            this.fitGroupHit(child)
            visit(child)
          } else if (child.tag === 'Box') visit(child)
        }
      }
      visit(this.frame)
    }, GROUP_HIT_REFRESH_MS)
  }

  // ---------------------------------------------------------------- view

  fit(): void {
    const view = this.app.tree
    // The view element's own size: the canvas may not have followed a panel resize yet.
    const place = fitView(this.view.clientWidth, this.view.clientHeight, this.store.canvasWidth, this.store.canvasHeight)
    if (!place) return
    view.set({ x: place.x, y: place.y, scaleX: place.scale, scaleY: place.scale })
    this.viewChanged()
  }

  zoom(step: 'in' | 'out' | 1): void {
    this.app.tree.zoom(step)
    this.viewChanged()
  }

  // ---------------------------------------------------------------- history

  record(label: string): void {
    if (this.history.record(this.state(), label)) this.historyChanged()
  }

  recordEdit(): void {
    if (this.history.recordEdit(() => this.state())) this.historyChanged()
  }

  undo(): void {
    if (this.store.previewing) return
    const snapshot = this.history.undo(this.state())
    if (snapshot) this.apply(snapshot)
  }

  redo(): void {
    if (this.store.previewing) return
    const snapshot = this.history.redo(this.state())
    if (snapshot) this.apply(snapshot)
  }

  private apply(snapshot: Snapshot<IUIJSONData>): void {
    this.history.applying = true
    try {
      this.replaceChildren(snapshot.nodes)
      const nodes = snapshot.selection.map((path) => this.nodeAt(path)).filter((node): node is IUI => !!node)
      if (nodes.length) this.editor.select(nodes.length === 1 ? nodes[0] : nodes)
    } finally {
      this.history.applying = false
    }
    this.historyChanged()
    this.changed()
  }

  private replaceChildren(nodes: readonly IUIJSONData[]): void {
    this.editor.cancel()
    this.frame.clear()
    for (const json of nodes) this.frame.add(UI.one(json) as IUI)
    this.prepareNodes(this.frame)
    this.applySelectMode()
  }

  // ---------------------------------------------------------------- documents

  /** Opens a document: the history starts empty. */
  loadDoc(doc: MaterialDoc): void {
    this.editor.cancel()
    const nodes = doc_to_canvas(normalize_doc(doc)) as unknown as IUIJSONData[]
    this.frame.clear()
    for (const json of Array.isArray(nodes) ? nodes : []) this.frame.add(UI.one(json) as IUI)
    this.prepareNodes(this.frame)
    this.history.clear()
    this.historyChanged()
    this.store.animationClips = Array.isArray(doc.animationClips) ? doc.animationClips : []
    this.store.selectMode = 'element'
    this.applySelectMode()
    const top = this.userChildren()
    this.store.expandedGroups = top.length === 1 && top[0].children?.length ? { [top[0].innerId]: true } : {}
    this.changed()
  }

  reset(): void {
    this.editor.cancel()
    this.frame.clear()
    this.history.clear()
    this.historyChanged()
    this.changed()
  }

  /**
   * The document and thumbnail of the design as it is. The temporary group and the suppression of
   * refreshes are undone whatever happens.
   */
  async buildDoc(name: string, type: string): Promise<{ doc: MaterialDoc; thumbnail?: string } | null> {
    const top = this.userChildren()
    if (!top.length) return null
    this.suppress++
    let temporary: Group | null = null
    try {
      let node: IUI
      if (top.length === 1 && top[0].children?.length) {
        node = top[0]
      } else {
        temporary = new Group()
        let x0 = Infinity
        let y0 = Infinity
        for (const child of top) {
          const b = child.getBounds('box', 'local')
          x0 = Math.min(x0, b.x)
          y0 = Math.min(y0, b.y)
        }
        x0 = Math.round(x0)
        y0 = Math.round(y0)
        temporary.set({ x: x0, y: y0 })
        for (const child of top) {
          const json = child.toJSON() as IUIJSONData & { editable?: boolean }
          delete json.editable
          const copy = UI.one(json) as IUI
          copy.x = (copy.x ?? 0) - x0
          copy.y = (copy.y ?? 0) - y0
          temporary.add(copy)
        }
        this.frame.add(temporary)
        node = temporary
      }
      this.warps.refresh(node)
      let thumbnail: string | undefined
      try {
        const result = await node.export('png', { pixelRatio: 0.5 })
        if (typeof result.data === 'string' && result.data.startsWith('data:')) thumbnail = result.data
      } catch {
        thumbnail = undefined
      }
      const doc = normalize_doc(canvas_to_doc(node.toJSON(), name, type))
      return { doc, thumbnail }
    } finally {
      temporary?.destroy()
      this.suppress--
      if (this.suppress === 0) {
        this.warps.refresh(this.frame)
        this.refreshOverlays()
      }
    }
  }

  // ---------------------------------------------------------------- adding, copying, deleting

  add(kind: AddKind, url?: string): IUI | null {
    if (this.store.previewing) return null
    const cx = this.store.canvasWidth / 2
    const cy = this.store.canvasHeight / 2
    const base = { editable: true, editConfig: { ...EDIT_CONFIG } }
    let node: IUI
    switch (kind) {
      case 'Rect':
        node = new Rect({ ...base, x: cx - 60, y: cy - 20, width: 120, height: 40, fill: '#ffffff' })
        break
      case 'Text':
        node = new Text({
          ...base,
          text: '文本',
          x: cx - 100,
          y: cy - 25,
          width: 200,
          height: 50,
          fontSize: 32,
          fill: '#ffffff',
          textAlign: 'center',
          verticalAlign: 'middle',
          fontFamily: 'sans-serif',
          resizeFontSize: false,
        })
        break
      case 'Image':
        node = new Image({ ...base, x: cx - 30, y: cy - 30, width: 60, height: 60, url })
        break
      case 'SVG':
        node = new Image({ ...base, x: cx - 50, y: cy - 50, width: 100, height: 100, url, data: { matType: 'svg' } })
        break
      case 'Line':
        node = new Line({ ...base, x: cx - 50, y: cy, width: 100, stroke: '#ffffff', strokeWidth: 2 })
        break
      case 'Path':
        node = new Path({ ...base, x: cx - 50, y: cy - 50, path: 'M 0 0 L 100 0 L 100 100 L 0 100 Z', fill: '#ffffff' })
        break
      case 'Star':
        node = new Star({ ...base, x: cx - 50, y: cy - 50, width: 100, height: 100, corners: 5, innerRadius: 0.5, startAngle: 0, fill: '#ffffff' } as never)
        break
      case 'Polygon':
        node = new Polygon({ ...base, x: cx - 50, y: cy - 50, width: 100, height: 100, sides: 6, startAngle: 0, fill: '#ffffff' } as never)
        break
      default:
        node = new Ellipse({ ...base, x: cx - 50, y: cy - 50, width: 100, height: 100, startAngle: 0, endAngle: 360, innerRadius: 0, fill: '#ffffff' })
    }
    const label = kind === 'Image' ? '添加图片' : kind === 'SVG' ? '添加SVG' : '添加' + node.tag
    this.record(label)
    this.frame.add(node)
    this.editor.select(node)
    return node
  }

  private copySelected(): boolean {
    const [only] = this.selected()
    if (!only || this.selected().length !== 1 || this.store.previewing || !only.parent) return false
    this.record('复制元素')
    const clone = UI.one(only.toJSON()) as IUI
    const parent = only.parent as IUI
    parent.add(clone, kids(parent).indexOf(only) + 1)
    this.prepareNodes(parent)
    this.editor.select(clone)
    return true
  }

  deleteSelected(): void {
    const nodes = this.selected()
    if (!nodes.length || this.store.previewing) return
    this.record('删除元素')
    this.editor.cancel()
    for (const node of nodes) node.destroy()
  }

  // ---------------------------------------------------------------- property edits

  /** One property edit of the first selected element, merged into the running burst. */
  edit(values: Record<string, unknown>, target: IUI | null = this.first()): void {
    if (!target || this.store.previewing) return
    this.recordEdit()
    target.set(values as never)
    if ('fontFamily' in values) target.forceUpdate('fontFamily')
    // Data-only keys (the role, the quad) change no layout: the panels are told here.
    this.changed()
  }

  /** A labelled change of the first selected element (binding, reset of the warp). */
  change(label: string, apply: (node: IUI) => void, target: IUI | null = this.first()): void {
    if (!target || this.store.previewing) return
    this.record(label)
    apply(target)
    this.changed()
  }

  /** Re-lays out every text: a font that loaded (or failed) changes its measures. */
  remeasureTexts(): void {
    const visit = (node: IUI) => {
      if (node.tag === 'Text') node.forceUpdate('fontFamily')
      node.children?.forEach((child) => visit(child as IUI))
    }
    visit(this.frame)
  }

  // ---------------------------------------------------------------- layers, groups, align

  layerRows(): LayerRow[] {
    const rows: LayerRow[] = []
    const selected = new Set(this.store.selectedIds)
    const visit = (parent: IUI, depth: number) => {
      const children = this.userChildren(parent)
      for (let i = children.length - 1; i >= 0; i--) {
        const node = children[i]
        const isGroup = isGroupLike(node)
        const expanded = !!this.store.expandedGroups[node.innerId]
        rows.push({
          id: node.innerId,
          depth,
          kind: kindOf(node),
          role: typeof node.className === 'string' ? node.className : '',
          position: i + 1,
          isGroup,
          expanded,
          visible: node.visible !== false,
          locked: node.locked === true,
          selected: selected.has(node.innerId),
        })
        if (isGroup && expanded) visit(node, depth + 1)
      }
    }
    visit(this.frame, 0)
    return rows
  }

  selectById(id: number, add = false): void {
    const node = this.findById(id)
    if (!node) return
    if (add) this.editor.select([...this.selected(), node])
    else this.editor.select(node)
  }

  setVisible(id: number, visible: boolean): void {
    const node = this.findById(id)
    if (node) node.visible = visible
  }

  setLocked(id: number, locked: boolean): void {
    const node = this.findById(id)
    if (!node) return
    node.locked = locked
    if (locked && this.selected().includes(node)) this.editor.cancel()
  }

  moveToEnd(id: number, top: boolean): void {
    const node = this.findById(id)
    const parent = node?.parent as IUI | undefined
    if (!node || !parent || this.store.previewing) return
    this.record(top ? '上移图层' : '下移图层')
    const siblings = this.userChildren(parent)
      .map((child, index) => ({ child, index }))
      .sort((a, b) => (a.child.zIndex ?? 0) - (b.child.zIndex ?? 0) || a.index - b.index)
    siblings.forEach(({ child }, i) => (child.zIndex = i + 1))
    node.zIndex = top ? siblings.length + 1 : 0
  }

  group(): string | null {
    const nodes = this.selected()
    if (nodes.length < 2) return 'designer.layers.needTwo'
    const parent = nodes[0].parent as IUI
    if (!nodes.every((node) => node.parent === parent)) return 'designer.layers.sameParent'
    this.record('组合')
    let x0 = Infinity
    let y0 = Infinity
    for (const node of nodes) {
      const b = node.getBounds('box', 'local')
      x0 = Math.min(x0, b.x)
      y0 = Math.min(y0, b.y)
    }
    const ordered = nodes.slice().sort((a, b) => kids(parent).indexOf(a) - kids(parent).indexOf(b))
    const group = new Group({ x: x0, y: y0, editable: true })
    parent.add(group, kids(parent).indexOf(ordered[ordered.length - 1]) + 1)
    this.editor.cancel()
    for (const node of ordered) {
      node.x = (node.x ?? 0) - x0
      node.y = (node.y ?? 0) - y0
      group.add(node)
    }
    this.ensureGroupHit(group)
    group.hitChildren = this.store.selectMode === 'element'
    this.store.expandedGroups = { ...this.store.expandedGroups, [group.innerId]: true }
    this.editor.select(group)
    return null
  }

  ungroup(): string | null {
    const nodes = this.selected()
    const group = nodes[0]
    if (nodes.length !== 1 || group.tag !== 'Group') return 'designer.layers.needGroup'
    const parent = group.parent as IUI
    this.record('取消组合')
    this.editor.cancel()
    let at = kids(parent).indexOf(group)
    for (const child of this.userChildren(group)) {
      child.x = (child.x ?? 0) + (group.x ?? 0)
      child.y = (child.y ?? 0) + (group.y ?? 0)
      parent.add(child, ++at)
    }
    group.destroy()
    return null
  }

  /** Moves an element into a group ("移入组"), or one level up when target is null ("移出组"). */
  moveInto(id: number, targetId: number | null): void {
    const node = this.findById(id)
    if (!node || !node.parent || this.store.previewing) return
    if (targetId === null) {
      const parent = node.parent as IUI
      if (parent === this.frame || !parent.parent) return
      const world = node.getWorldPoint({ x: 0, y: 0 })
      this.record('移出组')
      const grand = parent.parent as IUI
      const local = grand.getInnerPoint(world)
      grand.add(node, kids(grand).indexOf(parent) + 1)
      node.set({ x: local.x, y: local.y })
      return
    }
    const target = this.findById(targetId)
    if (!target || target === node || target.tag !== 'Group') return
    for (let at: IUI | null = target; at; at = at.parent as IUI | null) if (at === node) return
    if (node.parent === target) return
    const world = node.getWorldPoint({ x: 0, y: 0 })
    this.record('移入组')
    const local = target.getInnerPoint(world)
    target.add(node)
    node.set({ x: local.x, y: local.y })
  }

  align(mode: AlignMode): void {
    this.shiftSelected('对齐-' + mode, (bounds) => alignShifts(bounds, mode), 2)
  }

  distribute(mode: DistributeMode): void {
    this.shiftSelected('分布-' + mode, (bounds) => distributeShifts(bounds, mode), 3)
  }

  private shiftSelected(label: string, shifts: (b: { x: number; y: number; width: number; height: number }[]) => { dx: number; dy: number }[], least: number): void {
    const nodes = this.selected()
    if (nodes.length < least || this.store.previewing) return
    this.record(label)
    const tree = this.app.tree
    const bounds = nodes.map((node) => node.getBounds('box', tree))
    shifts(bounds).forEach(({ dx, dy }, i) => {
      const node = nodes[i]
      const parent = node.parent as IUI
      const from = parent.getInnerPoint(tree.getWorldPoint({ x: 0, y: 0 }))
      const to = parent.getInnerPoint(tree.getWorldPoint({ x: dx, y: dy }))
      node.move(to.x - from.x, to.y - from.y)
    })
  }

  setSelectMode(mode: 'element' | 'group'): void {
    this.store.selectMode = mode
    this.applySelectMode()
    if (mode === 'group') this.editor.cancel()
  }

  private applySelectMode(): void {
    const catches = this.store.selectMode === 'group'
    const visit = (node: IUI) => {
      for (const child of (node.children ?? []) as IUI[]) {
        if (child.tag === 'Group') child.hitChildren = !catches
        if (child.children) visit(child)
      }
    }
    visit(this.frame)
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
    this.applySelectMode()
    this.fit()
    this.changed()
  }

  // ---------------------------------------------------------------- data preview

  startPreview(): boolean {
    const top = this.userChildren()
    if (!top.length) return false
    this.previewNodes = top.map((node) => node.toJSON() as IUIJSONData)
    this.previewSelection = this.selected().map((node) => this.pathOf(node))
    this.editor.cancel()
    this.history.paused = true
    this.store.previewing = true
    const all: IUI[] = []
    const visit = (parent: IUI) =>
      this.userChildren(parent).forEach((node) => {
        all.push(node)
        visit(node)
      })
    visit(this.frame)
    const patches = previewPatches(all.map((node) => ({ role: typeof node.className === 'string' ? node.className : '' })))
    all.forEach((node, i) => {
      node.locked = true
      const patch = patches[i]
      if (patch) node.set(patch)
    })
    return true
  }

  stopPreview(): void {
    if (!this.previewNodes) return
    const nodes = this.previewNodes
    this.previewNodes = null
    this.history.applying = true
    this.history.paused = false
    this.store.previewing = false
    try {
      this.replaceChildren(nodes)
      const again = this.previewSelection.map((path) => this.nodeAt(path)).filter((node): node is IUI => !!node)
      if (again.length) this.editor.select(again.length === 1 ? again[0] : again)
    } finally {
      this.history.applying = false
      this.previewSelection = []
    }
    this.changed()
  }

  // ---------------------------------------------------------------- warp overlay and drags

  private single(): IUI | null {
    const nodes = this.selected()
    return nodes.length === 1 && isQuadCapable(nodes[0].tag, nodes[0].data) ? nodes[0] : null
  }

  /** The quad's corners in view coordinates (the identity when the element has none). */
  private screenCorners(node: IUI): Corners {
    const quad = nodeQuad(node) ?? IDENTITY_QUAD.slice()
    return quadCorners(quad, node.width ?? 0, node.height ?? 0).map((p) => node.getWorldPoint(p)) as Corners
  }

  refreshOverlays(): void {
    if (this.suppress > 0 || this.destroyed) return
    const node = this.single()
    if (!node) {
      this.store.quadOverlay = null
      this.store.radiusOverlay = null
      return
    }
    const corners = this.screenCorners(node)
    const mids = [0, 1, 2, 3].map((i) => {
      const [a, b] = EDGE_CORNERS[i]
      return { x: (corners[a].x + corners[b].x) / 2, y: (corners[a].y + corners[b].y) / 2 }
    })
    this.store.quadOverlay = { corners, mids, active: !!nodeQuad(node) }
    this.store.radiusOverlay = this.store.radiusHandlesEnabled ? { handles: this.radiusHandles(node) } : null
  }

  private toScreen(node: IUI, p: Point): Point {
    const quad = nodeQuad(node)
    if (!quad) return node.getWorldPoint(p)
    const w = unitSize(node.width ?? 0)
    const h = unitSize(node.height ?? 0)
    return bilinear(this.screenCorners(node), p.x / w, p.y / h)
  }

  private toElement(node: IUI, screen: Point): Point {
    const quad = nodeQuad(node)
    if (!quad) return node.getInnerPoint(screen)
    const { u, v } = inverseBilinear(this.screenCorners(node), screen)
    return { x: u * (node.width ?? 0), y: v * (node.height ?? 0) }
  }

  private radiusHandles(node: IUI): Point[] {
    const width = node.width ?? 0
    const height = node.height ?? 0
    const radii = fourRadii(node.cornerRadius)
    return [0, 1, 2, 3].map((k) => {
      const corner = { x: k === 1 || k === 2 ? width : 0, y: k >= 2 ? height : 0 }
      const origin = this.toScreen(node, corner)
      const alongX = this.toScreen(node, { x: corner.x + (k === 1 || k === 2 ? -1 : 1), y: corner.y })
      const alongY = this.toScreen(node, { x: corner.x, y: corner.y + (k >= 2 ? -1 : 1) })
      const hx = Math.hypot(alongX.x - origin.x, alongX.y - origin.y)
      const hy = Math.hypot(alongY.x - origin.x, alongY.y - origin.y)
      return this.toScreen(node, radiusHandlePoint(k, radii[k], hx, hy, width, height))
    })
  }

  /** The editor's own box and handles give way to the overlay on a single warpable element. */
  private updateEditorStyle(): void {
    const editor = this.editor
    const overlay = !!this.single()
    const config = editor.config as Record<string, unknown> | undefined
    if (!config) return
    config.resizeable = !overlay
    config.rotateable = !overlay
    config.skewable = !overlay
    config.point = overlay ? { opacity: 0, hittable: false } : {}
    config.middlePoint = overlay ? { opacity: 0, hittable: false } : {}
    config.resizeLine = overlay ? { opacity: 0, hittable: false } : {}
    config.strokeWidth = overlay ? 0 : 1
    // The select event comes before the editor has built its box for the new list: restyle after it.
    requestAnimationFrame(() => {
      if (this.destroyed || !editor.list.length) return
      try {
        editor.update()
      } catch (error) {
        console.warn('[designer] editor style', error)
      }
    })
  }

  setQuadEditing(on: boolean): void {
    this.store.quadEditing = on
    this.refreshOverlays()
  }

  resetQuad(): void {
    const node = this.single()
    if (!node || !nodeQuad(node)) return
    this.change('重置四角透视', (target) => {
      const data = { ...(target.data ?? {}) } as Record<string, unknown>
      delete data.quad
      target.data = data
    }, node)
  }

  private setQuad(node: IUI, quad: number[]): void {
    node.data = { ...(node.data ?? {}), quad }
  }

  dragQuadCorner(corner: number, screen: Point): void {
    const node = this.single()
    if (!node || this.store.previewing) return
    if (this.store.quadEditing) {
      if (this.drag?.kind !== 'quad-corner') this.drag = { kind: 'quad-corner', corner, recorded: false }
      const point = node.getInnerPoint(screen)
      const next = dragCorner(nodeQuad(node) ?? IDENTITY_QUAD.slice(), corner, point, node.width ?? 0, node.height ?? 0)
      if (!next) return
      if (!this.drag.recorded) {
        this.record('四角透视')
        this.drag.recorded = true
      }
      this.setQuad(node, next)
      this.changed()
      return
    }
    this.dragResizeCorner(corner, screen)
  }

  endQuadDrag(): void {
    this.drag = null
  }

  dragResizeCorner(corner: number, screen: Point): void {
    const node = this.single()
    if (!node || this.store.previewing) return
    if (this.drag?.kind !== 'resize-corner') this.drag = { kind: 'resize-corner', corner, recorded: false }
    if (!this.drag.recorded) {
      this.record('缩放元素')
      this.drag.recorded = true
    }
    const box = resizeByCorner(corner, node.getInnerPoint(screen), node.width ?? 0, node.height ?? 0)
    this.applyBox(node, box)
  }

  endResizeDrag(): void {
    this.drag = null
  }

  dragEdgeHandle(edge: number, screen: Point): void {
    const node = this.single()
    if (!node || this.store.previewing) return
    const point = node.getInnerPoint(screen)
    if (this.store.quadEditing) {
      if (this.drag?.kind !== 'quad-edge') {
        this.drag = { kind: 'quad-edge', edge, start: nodeQuad(node) ?? IDENTITY_QUAD.slice(), from: point, recorded: false }
        this.record('透视变形')
        this.drag.recorded = true
        return
      }
      const from = this.drag.from ?? point
      const next = dragEdge(this.drag.start, edge, point.x - from.x, point.y - from.y, node.width ?? 0, node.height ?? 0)
      if (next) {
        this.setQuad(node, next)
        this.changed()
      }
      return
    }
    if (this.drag?.kind !== 'resize-edge') this.drag = { kind: 'resize-edge', edge, recorded: false }
    if (!this.drag.recorded) {
      this.record('缩放元素')
      this.drag.recorded = true
    }
    this.applyBox(node, resizeByEdge(edge, point, node.width ?? 0, node.height ?? 0))
  }

  endEdgeDrag(): void {
    this.drag = null
  }

  /** The new box in element units: its top-left becomes the origin, in the parent's units (the view is zoomed). */
  private applyBox(node: IUI, box: { x: number; y: number; width: number; height: number }): void {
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

  setRadiusHandlesEnabled(on: boolean): void {
    this.store.radiusHandlesEnabled = on
    this.refreshOverlays()
  }

  startRadiusDrag(corner: number, screen: Point): void {
    const node = this.single()
    if (!node || this.store.previewing) return
    const p = this.toElement(node, screen)
    const distance = cornerDistance(corner, p, node.width ?? 0, node.height ?? 0)
    this.drag = { kind: 'radius', corner, offset: distance - fourRadii(node.cornerRadius)[corner], recorded: false }
  }

  dragRadiusCorner(screen: Point): void {
    const node = this.single()
    const drag = this.drag
    if (!node || drag?.kind !== 'radius') return
    const p = this.toElement(node, screen)
    const width = node.width ?? 0
    const height = node.height ?? 0
    const radius = dragRadius(cornerDistance(drag.corner, p, width, height), drag.offset, width, height)
    const radii = fourRadii(node.cornerRadius)
    if (radii[drag.corner] === radius) return
    if (!drag.recorded) {
      this.record('调整圆角')
      drag.recorded = true
    }
    radii[drag.corner] = radius
    node.cornerRadius = radii
  }

  endRadiusDrag(): void {
    this.drag = null
  }

  destroy(): void {
    this.destroyed = true
    if (this.hitTimer) clearTimeout(this.hitTimer)
    this.warps.destroy()
    this.snap?.destroy()
    this.rulers?.destroy()
    this.app.destroy()
  }
}
