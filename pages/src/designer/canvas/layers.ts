// The layer list's operations on the tree: visibility, locks, order, groups, and aligning or
// distributing the selection.
import { Group, type IUI } from 'leafer-ui'
import { alignShifts, distributeShifts, type AlignMode, type DistributeMode } from '../arrange'
import type { DesignCanvas } from './design-canvas'
import { record } from './history-glue'
import { boxTopLeft, findById, userChildren } from './selection'
import { ensureGroupHit, kids } from './setup'

export function setVisible(canvas: DesignCanvas, id: number, visible: boolean): void {
  const node = findById(canvas.frame, id)
  if (node) node.visible = visible
}

export function setLocked(canvas: DesignCanvas, id: number, locked: boolean): void {
  const node = findById(canvas.frame, id)
  if (!node) return
  node.locked = locked
  if (locked && canvas.selected().includes(node)) canvas.editor.cancel()
}

export function moveToEnd(canvas: DesignCanvas, id: number, top: boolean): void {
  const node = findById(canvas.frame, id)
  const parent = node?.parent as IUI | undefined
  if (!node || !parent || canvas.store.previewing) return
  record(canvas, top ? '上移图层' : '下移图层')
  const siblings = userChildren(parent)
    .map((child, index) => ({ child, index }))
    .sort((a, b) => (a.child.zIndex ?? 0) - (b.child.zIndex ?? 0) || a.index - b.index)
  siblings.forEach(({ child }, i) => (child.zIndex = i + 1))
  node.zIndex = top ? siblings.length + 1 : 0
}

/** Groups the selection; the catalogue key of the reason when it cannot. */
export function groupSelected(canvas: DesignCanvas): string | null {
  const nodes = canvas.selected()
  if (nodes.length < 2) return 'designer.layers.needTwo'
  const parent = nodes[0].parent as IUI
  if (!nodes.every((node) => node.parent === parent)) return 'designer.layers.sameParent'
  record(canvas, '组合')
  const { x: x0, y: y0 } = boxTopLeft(nodes)
  const ordered = nodes.slice().sort((a, b) => kids(parent).indexOf(a) - kids(parent).indexOf(b))
  const group = new Group({ x: x0, y: y0, editable: true })
  parent.add(group, kids(parent).indexOf(ordered[ordered.length - 1]) + 1)
  canvas.editor.cancel()
  for (const node of ordered) {
    node.x = (node.x ?? 0) - x0
    node.y = (node.y ?? 0) - y0
    group.add(node)
  }
  ensureGroupHit(group)
  group.hitChildren = canvas.store.selectMode === 'element'
  canvas.store.expandedGroups = { ...canvas.store.expandedGroups, [group.innerId]: true }
  canvas.editor.select(group)
  return null
}

export function ungroupSelected(canvas: DesignCanvas): string | null {
  const nodes = canvas.selected()
  const group = nodes[0]
  if (nodes.length !== 1 || group.tag !== 'Group') return 'designer.layers.needGroup'
  const parent = group.parent as IUI
  record(canvas, '取消组合')
  canvas.editor.cancel()
  let at = kids(parent).indexOf(group)
  for (const child of userChildren(group)) {
    child.x = (child.x ?? 0) + (group.x ?? 0)
    child.y = (child.y ?? 0) + (group.y ?? 0)
    parent.add(child, ++at)
  }
  group.destroy()
  return null
}

/** Moves an element into a group ("移入组"), or one level up when target is null ("移出组"). */
export function moveInto(canvas: DesignCanvas, id: number, targetId: number | null): void {
  const node = findById(canvas.frame, id)
  if (!node || !node.parent || canvas.store.previewing) return
  if (targetId === null) {
    const parent = node.parent as IUI
    if (parent === canvas.frame || !parent.parent) return
    const world = node.getWorldPoint({ x: 0, y: 0 })
    record(canvas, '移出组')
    const grand = parent.parent as IUI
    const local = grand.getInnerPoint(world)
    grand.add(node, kids(grand).indexOf(parent) + 1)
    node.set({ x: local.x, y: local.y })
    return
  }
  const target = findById(canvas.frame, targetId)
  if (!target || target === node || target.tag !== 'Group') return
  for (let at: IUI | null = target; at; at = at.parent as IUI | null) if (at === node) return
  if (node.parent === target) return
  const world = node.getWorldPoint({ x: 0, y: 0 })
  record(canvas, '移入组')
  const local = target.getInnerPoint(world)
  target.add(node)
  node.set({ x: local.x, y: local.y })
}

export function align(canvas: DesignCanvas, mode: AlignMode): void {
  shiftSelected(canvas, '对齐-' + mode, (bounds) => alignShifts(bounds, mode), 2)
}

export function distribute(canvas: DesignCanvas, mode: DistributeMode): void {
  shiftSelected(canvas, '分布-' + mode, (bounds) => distributeShifts(bounds, mode), 3)
}

type Shifts = (b: { x: number; y: number; width: number; height: number }[]) => { dx: number; dy: number }[]

function shiftSelected(canvas: DesignCanvas, label: string, shifts: Shifts, least: number): void {
  const nodes = canvas.selected()
  if (nodes.length < least || canvas.store.previewing) return
  record(canvas, label)
  const tree = canvas.app.tree
  const bounds = nodes.map((node) => node.getBounds('box', tree))
  shifts(bounds).forEach(({ dx, dy }, i) => {
    const node = nodes[i]
    const parent = node.parent as IUI
    const from = parent.getInnerPoint(tree.getWorldPoint({ x: 0, y: 0 }))
    const to = parent.getInnerPoint(tree.getWorldPoint({ x: dx, y: dy }))
    node.move(to.x - from.x, to.y - from.y)
  })
}
