import { TRANSPARENT_FILL } from './fill'
import { isObject, numberOr, round3 } from './numbers'
import { assignDefined } from './shape-values'
import type { DocElement, MaterialDoc } from './types'

// The keys a box has and a group does not; they move to the background rect or are dropped.
const BOX_ONLY_KEYS = [
  'type',
  'width',
  'height',
  'fill',
  'stroke',
  'strokeWidth',
  'cornerRadius',
  'overflow',
  'resizeChildren',
  'children',
  'quad',
]

const IDENTITY_PLACEMENT = {
  opacity: 1,
  rotation: 0,
  visible: true,
  scaleX: 1,
  scaleY: 1,
  skewX: 0,
  skewY: 0,
  zIndex: 0,
}

/** A document whose elements are one group: the form the director console expects. */
export function normalize_doc(doc: MaterialDoc): MaterialDoc {
  if (!isObject(doc)) return doc
  const elements = (Array.isArray(doc.elements) ? doc.elements : []).filter(isObject) as DocElement[]
  if (elements.length === 0) return doc
  const [only] = elements
  if (elements.length === 1 && hasChildren(only)) {
    if (only.type === 'group') return doc
    if (only.type === 'box') return { ...doc, elements: [boxAsGroup(only)] }
  }
  return { ...doc, elements: [wrapInGroup(elements)] }
}

function hasChildren(element: DocElement): boolean {
  return Array.isArray(element.children) && element.children.length > 0
}

function isTransparentFill(fill: unknown): boolean {
  return (
    isObject(fill) && fill.type === 'solid' && typeof fill.color === 'string' && fill.color.replace(/\s+/g, '') === 'rgba(0,0,0,0)'
  )
}

function boxAsGroup(box: DocElement): DocElement {
  const hasFill = box.fill !== undefined && !isTransparentFill(box.fill)
  const hasStroke = box.stroke !== undefined && box.stroke !== ''
  const group: DocElement = { ...box, type: 'group' }
  for (const key of BOX_ONLY_KEYS) delete group[key]
  group.type = 'group'
  const background = hasFill || hasStroke ? [backgroundRect(box)] : []
  group.children = [...background, ...(box.children as DocElement[])]
  return group
}

function backgroundRect(box: DocElement): DocElement {
  return assignDefined({ x: 0, y: 0, ...IDENTITY_PLACEMENT, type: 'rect' } as DocElement, {
    width: numberOr(box.width, 0),
    height: numberOr(box.height, 0),
    fill: box.fill ?? { ...TRANSPARENT_FILL },
    stroke: box.stroke,
    strokeWidth: box.strokeWidth,
    cornerRadius: box.cornerRadius,
    quad: box.quad,
  })
}

function wrapInGroup(elements: DocElement[]): DocElement {
  const left = Math.min(...elements.map((element) => numberOr(element.x, 0)))
  const top = Math.min(...elements.map((element) => numberOr(element.y, 0)))
  const children = elements.map((element) => ({
    ...element,
    x: round3(numberOr(element.x, 0) - left),
    y: round3(numberOr(element.y, 0) - top),
  }))
  return { x: left, y: top, ...IDENTITY_PLACEMENT, type: 'group', children }
}
