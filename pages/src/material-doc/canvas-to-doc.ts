import { canvasFillToDoc } from './fill'
import { resolveFontFamily } from './font-aliases'
import { degreesToRadians, isFiniteNumber, isNonEmptyText, isObject, numberOr, round3, type JsonObject } from './numbers'
import { optionalRound3, put, readQuad, roundCornerRadius } from './shape-values'
import { skew_from_canvas } from './skew'
import type { BoxStyle, DocElement, MaterialDoc } from './types'

// Canvas nodes to document elements. Elements are built key by key (no spreads of partial
// records): the converters run on whole scenes while an operator waits.

const KIND_OF_TAG: Record<string, string> = {
  Text: 'text',
  Rect: 'rect',
  Line: 'line',
  Image: 'image',
  Path: 'path',
  Star: 'star',
  Polygon: 'polygon',
  Ellipse: 'ellipse',
  Box: 'box',
  Group: 'group',
}

/**
 * How children are placed. `offset`: each child gets its parent's own x, y added, and a Box keeps
 * the designer's internal hit rectangles. `relative`: children keep their coordinates relative to
 * their parent, and internal nodes are dropped at every depth (whole-material exports).
 */
type ChildMode = 'offset' | 'relative'

function isInternal(node: unknown): boolean {
  return isObject(node) && isObject(node.data) && node.data.internal === true
}

/** One canvas node as a document element, its position moved by (dx, dy); null when it cannot convert. */
export function canvas_element_to_doc(node: unknown, dx = 0, dy = 0, mode: ChildMode = 'offset'): DocElement | null {
  if (!isObject(node) || typeof node.tag !== 'string') return null
  const kind = KIND_OF_TAG[node.tag]
  if (kind === undefined) return null
  const element = commonKeys(node, dx, dy)
  element.type = kind
  switch (kind) {
    case 'text':
      putTextKeys(element, node)
      break
    case 'rect':
      putSize(element, node)
      putPaint(element, node)
      put(element, 'quad', quadOf(node))
      break
    case 'line':
      element.width = round3(numberOr(node.width, 0))
      element.stroke = node.stroke ?? '#000000'
      element.strokeWidth = round3(numberOr(node.strokeWidth, 1))
      put(element, 'strokeAlign', node.strokeAlign)
      put(element, 'dashPattern', node.dashPattern)
      put(element, 'points', node.points)
      put(element, 'curve', node.curve)
      break
    case 'image':
      putImageKeys(element, node)
      break
    case 'path':
      putSize(element, node)
      element.pathData = typeof node.path === 'string' ? node.path : ''
      putPaint(element, node)
      if (node.cornerRadius !== undefined) element.cornerRadius = firstRadius(node.cornerRadius)
      break
    case 'star':
      putSize(element, node)
      element.corners = numberOr(node.corners, 5)
      element.innerRadius = numberOr(node.innerRadius, 0.5)
      element.startAngle = numberOr(node.startAngle, 0)
      putPaint(element, node)
      break
    case 'polygon':
      putSize(element, node)
      element.sides = numberOr(node.sides, 6)
      element.startAngle = numberOr(node.startAngle, 0)
      put(element, 'curve', node.curve)
      putPaint(element, node)
      break
    case 'ellipse':
      putSize(element, node)
      element.startAngle = numberOr(node.startAngle, 0)
      element.endAngle = numberOr(node.endAngle, 360)
      element.innerRadius = numberOr(node.innerRadius, 0)
      putPaint(element, node)
      break
    case 'box':
      putSize(element, node)
      element.fill = canvasFillToDoc(node.fill)
      put(element, 'stroke', node.stroke)
      put(element, 'strokeWidth', optionalRound3(node.strokeWidth))
      putCornerRadius(element, node)
      put(element, 'quad', quadOf(node))
      put(element, 'overflow', node.overflow)
      element.resizeChildren = node.resizeChildren === true
      element.children = convertChildren(node, mode, mode === 'offset')
      break
    default:
      element.children = convertChildren(node, mode, false)
  }
  return element
}

function convertChildren(node: JsonObject, mode: ChildMode, keepInternal: boolean): DocElement[] {
  const children = Array.isArray(node.children) ? node.children : []
  const dx = mode === 'offset' ? numberOr(node.x, 0) : 0
  const dy = mode === 'offset' ? numberOr(node.y, 0) : 0
  const converted: DocElement[] = []
  for (const child of children) {
    if (!keepInternal && isInternal(child)) continue
    const element = canvas_element_to_doc(child, dx, dy, mode)
    if (element) converted.push(element)
  }
  return converted
}

function commonKeys(node: JsonObject, dx: number, dy: number): DocElement {
  const element = {
    x: round3(numberOr(node.x, 0) + dx),
    y: round3(numberOr(node.y, 0) + dy),
    opacity: round3(numberOr(node.opacity, 1)),
    rotation: round3(degreesToRadians(numberOr(node.rotation, 0))),
    visible: !(node.visible === false || node.visible === 0),
    scaleX: round3(numberOr(node.scaleX, 1)),
    scaleY: round3(numberOr(node.scaleY, 1)),
    skewX: round3(skew_from_canvas(node.skewX)),
    skewY: round3(skew_from_canvas(node.skewY)),
    zIndex: numberOr(node.zIndex, 0),
  } as DocElement
  if (isNonEmptyText(node.className)) element.role = node.className
  if (isObject(node.data)) {
    put(element, 'groupId', node.data.groupId)
    put(element, 'animationBindings', node.data.animationBindings)
  }
  put(element, 'shadow', node.shadow)
  put(element, 'innerShadow', node.innerShadow)
  return element
}

function putSize(element: DocElement, node: JsonObject): void {
  element.width = round3(numberOr(node.width, 0))
  element.height = round3(numberOr(node.height, 0))
}

function putCornerRadius(element: DocElement, node: JsonObject): void {
  if (node.cornerRadius !== undefined) element.cornerRadius = roundCornerRadius(node.cornerRadius)
}

function putPaint(element: DocElement, node: JsonObject): void {
  element.fill = canvasFillToDoc(node.fill)
  put(element, 'stroke', node.stroke)
  put(element, 'strokeWidth', optionalRound3(node.strokeWidth))
  put(element, 'strokeAlign', node.strokeAlign)
  putCornerRadius(element, node)
  put(element, 'dashPattern', node.dashPattern)
}

function firstRadius(value: unknown): number {
  return round3(numberOr(Array.isArray(value) ? value[0] : value, 0))
}

function quadOf(node: JsonObject): number[] | undefined {
  return isObject(node.data) ? readQuad(node.data.quad) : undefined
}

function boxStyleOf(node: JsonObject): BoxStyle | undefined {
  if (!isObject(node.boxStyle)) return undefined
  const { type: _type, ...style } = canvas_element_to_doc({ ...node.boxStyle, tag: 'Rect' }) as DocElement
  return style
}

function putTextKeys(element: DocElement, node: JsonObject): void {
  element.text = typeof node.text === 'string' ? node.text : node.text == null ? '' : String(node.text)
  put(element, 'width', optionalRound3(node.width))
  put(element, 'height', optionalRound3(node.height))
  element.fontSize = round3(numberOr(node.fontSize, 16))
  element.fill = canvasFillToDoc(node.fill)
  element.fontFamily = resolveFontFamily(isNonEmptyText(node.fontFamily) ? node.fontFamily : 'sans-serif')
  put(element, 'fontWeight', node.fontWeight)
  element.italic = node.italic === true
  put(element, 'textDecoration', node.textDecoration)
  put(element, 'letterSpacing', optionalRound3(node.letterSpacing))
  put(element, 'lineHeight', lineHeightInPixels(node.lineHeight, numberOr(node.fontSize, 16)))
  element.textAlign = typeof node.textAlign === 'string' ? node.textAlign : 'left'
  element.verticalAlign = typeof node.verticalAlign === 'string' ? node.verticalAlign : 'top'
  put(element, 'textOverflow', node.textOverflow)
  put(element, 'scrollSpeed', optionalRound3(node.scrollSpeed))
  put(element, 'padding', node.padding)
  element.resizeFontSize = node.resizeFontSize === true
  put(element, 'boxStyle', boxStyleOf(node))
  put(element, 'stroke', node.stroke)
  put(element, 'strokeWidth', optionalRound3(node.strokeWidth))
}

function lineHeightInPixels(value: unknown, fontSize: number): number | undefined {
  if (isFiniteNumber(value)) return round3(value)
  if (isObject(value) && value.type === 'percent' && isFiniteNumber(value.value)) return round3(value.value * fontSize)
  return undefined
}

function putImageKeys(element: DocElement, node: JsonObject): void {
  putSize(element, node)
  element.url = typeof node.url === 'string' ? node.url : ''
  if (isObject(node.data) && node.data.matType === 'svg') {
    element.type = 'svg'
    return
  }
  putCornerRadius(element, node)
  put(element, 'cornerSmoothing', optionalRound3(node.cornerSmoothing))
  put(element, 'quad', quadOf(node))
  put(element, 'boxStyle', boxStyleOf(node))
}

/**
 * A whole canvas as a material document. A Box or Group root becomes the document's one element
 * with its children kept relative to their parents and internal nodes dropped; any other root is a
 * frame whose children are placed in the frame's parent space.
 */
export function canvas_to_doc(root: unknown, name: string, mtrType?: string): MaterialDoc {
  const node = isObject(root) ? root : {}
  const type = isNonEmptyText(mtrType) ? mtrType : 'score_bar'
  if (node.tag === 'Box' || node.tag === 'Group') {
    const element = canvas_element_to_doc(node, 0, 0, 'relative') as DocElement
    return {
      name,
      mtrType: type,
      x: 0,
      y: 0,
      width: numberOr(element.width, 0),
      height: numberOr(element.height, 0),
      elements: [element],
      animationClips: [],
      groups: [],
    }
  }
  const children = Array.isArray(node.children) ? node.children : []
  const elements: DocElement[] = []
  for (const child of children) {
    const element = canvas_element_to_doc(child, numberOr(node.x, 0), numberOr(node.y, 0))
    if (element) elements.push(element)
  }
  return {
    name,
    mtrType: type,
    x: round3(numberOr(node.x, 0)),
    y: round3(numberOr(node.y, 0)),
    width: round3(numberOr(node.width, 1920)),
    height: round3(numberOr(node.height, 1080)),
    elements,
    animationClips: [],
    groups: [],
  }
}
