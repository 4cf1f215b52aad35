// Finding elements and the selection: paths from the frame (what the history keeps of a selection),
// the layer list's rows, and the select mode that makes a click pick a group or its element.
import type { IUI } from 'leafer-ui'
import type { SelectionPath } from '../history'
import type { DesignCanvas } from './design-canvas'
import { isGroupLike, isInternal, kids, kindOf } from './setup'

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

export function userChildren(parent: IUI): IUI[] {
  return ((parent.children ?? []) as IUI[]).filter((child) => !isInternal(child))
}

// The top-left corner of the nodes' boxes, in their parent's units.
export function boxTopLeft(nodes: IUI[]): { x: number; y: number } {
  let x = Infinity
  let y = Infinity
  for (const node of nodes) {
    const b = node.getBounds('box', 'local')
    x = Math.min(x, b.x)
    y = Math.min(y, b.y)
  }
  return { x, y }
}

export function findById(frame: IUI, id: number): IUI | null {
  let found: IUI | null = null
  const visit = (node: IUI) => {
    if (found) return
    if (node.innerId === id) found = node
    else node.children?.forEach((child) => visit(child as IUI))
  }
  visit(frame)
  return found
}

export function pathOf(frame: IUI, node: IUI): SelectionPath {
  const path: number[] = []
  let at: IUI | null = node
  while (at && at !== frame && at.parent) {
    path.unshift(kids(at.parent as IUI).indexOf(at))
    at = at.parent as IUI
  }
  return at === frame ? path : []
}

export function nodeAt(frame: IUI, path: SelectionPath): IUI | null {
  let at: IUI | undefined = frame
  for (const index of path) at = at?.children?.[index] as IUI | undefined
  return at && at !== frame ? at : null
}

/** Selects the elements the paths name, those that still exist. */
export function selectPaths(canvas: DesignCanvas, paths: readonly SelectionPath[]): void {
  const nodes = paths.map((path) => nodeAt(canvas.frame, path)).filter((node): node is IUI => !!node)
  if (nodes.length) canvas.editor.select(nodes.length === 1 ? nodes[0] : nodes)
}

export function layerRows(canvas: DesignCanvas): LayerRow[] {
  const store = canvas.store
  const rows: LayerRow[] = []
  const selected = new Set(store.selectedIds)
  const visit = (parent: IUI, depth: number) => {
    const children = userChildren(parent)
    for (let i = children.length - 1; i >= 0; i--) {
      const node = children[i]
      const isGroup = isGroupLike(node)
      const expanded = !!store.expandedGroups[node.innerId]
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
  visit(canvas.frame, 0)
  return rows
}

export function selectById(canvas: DesignCanvas, id: number, add: boolean): void {
  const node = findById(canvas.frame, id)
  if (!node) return
  if (add) canvas.editor.select([...canvas.selected(), node])
  else canvas.editor.select(node)
}

/** In group mode a click on an element of a group catches the group. */
export function applySelectMode(frame: IUI, mode: 'element' | 'group'): void {
  const catches = mode === 'group'
  const visit = (node: IUI) => {
    for (const child of (node.children ?? []) as IUI[]) {
      if (child.tag === 'Group') child.hitChildren = !catches
      if (child.children) visit(child)
    }
  }
  visit(frame)
}

export function setSelectMode(canvas: DesignCanvas, mode: 'element' | 'group'): void {
  canvas.store.selectMode = mode
  applySelectMode(canvas.frame, mode)
  if (mode === 'group') canvas.editor.cancel()
}
