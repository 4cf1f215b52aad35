// Building the canvas: the application with its editor and snapping, the frame that stands for the
// material's canvas, the edit settings of every element and the invisible hit rectangles of groups.
import { App, Box, Ellipse, Image, Line, Path, Polygon, Rect, Star, Text, UI, type IUI, type IUIJSONData } from 'leafer-ui'
import '@leafer-in/editor'
import '@leafer-in/resize'
import '@leafer-in/view'
import '@leafer-in/viewport'
import '@leafer-in/export'
import '@leafer-in/text-editor'
import { Snap } from 'leafer-x-easy-snap'
import { wheelZoomScale } from '../wheel-zoom'

export const SELECT_COLOUR = '#00cdcd'
export const EDIT_CONFIG = { editSize: 'size', lockRatio: 'corner' } as const
export const GROUP_HIT_REFRESH_MS = 60

export type AddKind = 'Rect' | 'Text' | 'Image' | 'Line' | 'Path' | 'SVG' | 'Star' | 'Polygon' | 'Ellipse'

// The toJSON of a text drops keys the library does not know; scrolling texts keep their speed.
Text.addAttr('scrollSpeed', 0)
// A text is picked anywhere in its box, not only on its letters: a wide score or name box is grabbed
// beside its text too, selected or not.
Text.changeAttr('hitBox', true)

export function isInternal(node: unknown): boolean {
  const data = (node as IUI | undefined)?.data
  return !!data && (data as { internal?: unknown }).internal === true
}

export function kindOf(node: IUI): string {
  if (node.tag === 'Image' && (node.data as { matType?: unknown } | undefined)?.matType === 'svg') return 'SVG'
  return node.tag
}

export const kids = (node: IUI): IUI[] => (node.children ?? []) as IUI[]

export const isGroupLike = (node: IUI) => node.tag === 'Group' || node.tag === 'Box'

export function createApp(view: HTMLElement, onCopy: () => boolean): App {
  return new App({
    view,
    tree: { type: 'design' },
    zoom: { min: 0.05, max: 16 },
    pointSnap: true,
    pixelSnap: true,
    // The wheel of a plain mouse zooms too: the library's own guess takes only fine-grained wheels for zooming.
    // Its own step turns a notch into a doubling; ours is a designer's step, and smooth on a touchpad.
    wheel: { zoomMode: 'mouse', getScale: (event: { deltaX: number; deltaY: number }) => wheelZoomScale(event.deltaY, event.deltaX) },
    editor: {
      stroke: SELECT_COLOUR,
      area: { dashPattern: [3, 2], stroke: SELECT_COLOUR, fill: 'rgba(0,205,205,0.08)' },
      multipleSelect: true,
      skewable: true,
      onCopy,
      beforeSelect: ({ target }: { target: IUI }) => (isInternal(target) ? false : true),
    },
  } as ConstructorParameters<typeof App>[0])
}

/** Moves snap to the edges and centre lines of the frame and of the other elements. */
export function createSnap(app: App, frame: Box): Snap {
  const snap = new Snap(app as never, {
    parentContainer: frame as never,
    filter: (element: unknown) => !isInternal(element),
    snapSize: 5,
    lineColor: SELECT_COLOUR,
    showLine: true,
    showLinePoints: true,
    showDistanceLabels: true,
    showEqualSpacingBoxes: true,
    distanceLabelStyle: { line: { dashPattern: [4, 2] } },
  })
  snap.enable(true)
  return snap
}

export function createFrame(width: number, height: number): Box {
  return new Box({
    x: 0,
    y: 0,
    width,
    height,
    overflow: 'hide',
    fill: 'rgba(0,0,0,0)',
    editable: false,
    hittable: true,
    // A clipping box whose children reach past it (an element dragged partly off the canvas, or a
    // warp's spread) is hit-tested itself before its children: without a hit of its own nothing in
    // it could be picked then. It is not editable, so a click on its empty area still selects nothing.
    hitSelf: true,
  })
}

export function addNodes(parent: IUI, nodes: readonly IUIJSONData[]): void {
  for (const json of nodes) parent.add(UI.one(json) as IUI)
}

/** Every group gets its hit rectangle, every element the edit settings and editability. */
export function prepareNodes(parent: IUI, selectMode: 'element' | 'group'): void {
  for (const child of (parent.children ?? []) as IUI[]) {
    if (isInternal(child)) continue
    child.editable = true
    if (isGroupLike(child) && child.tag === 'Group') {
      ensureGroupHit(child)
      child.hitChildren = selectMode === 'element'
      prepareNodes(child, selectMode)
    } else if (child.tag === 'Box') {
      prepareNodes(child, selectMode)
      child.editConfig = { ...EDIT_CONFIG }
    } else {
      child.editConfig = { ...EDIT_CONFIG }
      if (child.tag === 'Text') (child as Text).resizeFontSize = false
    }
  }
}

export function ensureGroupHit(group: IUI): void {
  const first = group.children?.[0]
  if (first && isInternal(first)) return fitGroupHit(group)
  const hit = new Rect({
    data: { internal: true },
    fill: 'rgba(0,0,0,0)',
    hitFill: 'all',
    editable: false,
    width: 0.001,
    height: 0.001,
  })
  group.add(hit, 0)
  fitGroupHit(group)
}

export function fitGroupHit(group: IUI): void {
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

/** Refits the hit rectangle of every group under the frame (a child moved or changed size). */
export function fitAllGroupHits(frame: IUI): void {
  const visit = (node: IUI) => {
    for (const child of (node.children ?? []) as IUI[]) {
      if (child.tag === 'Group') {
        fitGroupHit(child)
        visit(child)
      } else if (child.tag === 'Box') visit(child)
    }
  }
  visit(frame)
}

/** A new element of the kind, centred on a canvas of the size. */
export function newElement(kind: AddKind, canvasWidth: number, canvasHeight: number, url?: string): IUI {
  const cx = canvasWidth / 2
  const cy = canvasHeight / 2
  const base = { editable: true, editConfig: { ...EDIT_CONFIG } }
  switch (kind) {
    case 'Rect':
      return new Rect({ ...base, x: cx - 60, y: cy - 20, width: 120, height: 40, fill: '#ffffff' })
    case 'Text':
      return new Text({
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
    case 'Image':
      return new Image({ ...base, x: cx - 30, y: cy - 30, width: 60, height: 60, url })
    case 'SVG':
      return new Image({ ...base, x: cx - 50, y: cy - 50, width: 100, height: 100, url, data: { matType: 'svg' } })
    case 'Line':
      return new Line({ ...base, x: cx - 50, y: cy, width: 100, stroke: '#ffffff', strokeWidth: 2 })
    case 'Path':
      return new Path({ ...base, x: cx - 50, y: cy - 50, path: 'M 0 0 L 100 0 L 100 100 L 0 100 Z', fill: '#ffffff' })
    case 'Star':
      return new Star({ ...base, x: cx - 50, y: cy - 50, width: 100, height: 100, corners: 5, innerRadius: 0.5, startAngle: 0, fill: '#ffffff' } as never)
    case 'Polygon':
      return new Polygon({ ...base, x: cx - 50, y: cy - 50, width: 100, height: 100, sides: 6, startAngle: 0, fill: '#ffffff' } as never)
    default:
      return new Ellipse({ ...base, x: cx - 50, y: cy - 50, width: 100, height: 100, startAngle: 0, endAngle: 360, innerRadius: 0, fill: '#ffffff' })
  }
}

export const COPY_CURSOR_CLASS = 'designer__view--copy'

/** While Alt or Command is held the canvas shows the copy cursor: a drag then copies. */
export function watchCopyKeys(view: HTMLElement): () => void {
  const update = (event: KeyboardEvent) => view.classList.toggle(COPY_CURSOR_CLASS, event.altKey || event.metaKey)
  const clear = () => view.classList.remove(COPY_CURSOR_CLASS)
  window.addEventListener('keydown', update)
  window.addEventListener('keyup', update)
  window.addEventListener('blur', clear)
  return () => {
    window.removeEventListener('keydown', update)
    window.removeEventListener('keyup', update)
    window.removeEventListener('blur', clear)
    clear()
  }
}
