import { docFillToCanvas } from './fill'
import { resolveFontFamily } from './font-aliases'
import { isObject, numberOr, radiansToDegrees, round3, type JsonObject } from './numbers'
import {
  optionalRound3,
  put,
  readCurve,
  readDashPattern,
  readPadding,
  readPoints,
  readQuad,
  readShadow,
  readStroke,
  roundCornerRadius,
  wholeWithin,
} from './shape-values'
import { skew_to_canvas } from './skew'
import type { CanvasNodeData, CanvasNodeJson } from './types'

// Document elements to canvas nodes, built key by key like the other direction. Documents come from
// files, scenes and the cloud: every value the canvas draws with is typed here, and counts are kept to
// the ranges the properties panel allows (a star of a billion corners freezes the page).

const TAG_OF_KIND: Record<string, string> = {
  text: 'Text',
  rect: 'Rect',
  line: 'Line',
  image: 'Image',
  svg: 'Image',
  lottie: 'Image',
  video: 'Image',
  path: 'Path',
  star: 'Star',
  polygon: 'Polygon',
  ellipse: 'Ellipse',
  box: 'Box',
  group: 'Group',
}

/** One document element as a canvas node; null for a kind the canvas cannot show. */
export function doc_element_to_canvas(element: unknown): CanvasNodeJson | null {
  if (!isObject(element) || typeof element.type !== 'string') return null
  const tag = TAG_OF_KIND[element.type]
  if (tag === undefined) return null
  const node = commonKeys(element, tag)
  const data: CanvasNodeData = {}
  let hasData = false
  if (Array.isArray(element.animationBindings) && element.animationBindings.length > 0) {
    data.animationBindings = element.animationBindings
    hasData = true
  }
  if (element.groupId !== undefined) {
    data.groupId = element.groupId
    hasData = true
  }

  switch (element.type) {
    case 'text':
      putTextKeys(node, element)
      break
    case 'rect':
      putSize(node, element)
      putPaint(node, element)
      break
    case 'image':
      putSize(node, element)
      node.url = typeof element.url === 'string' ? element.url : ''
      putCornerRadius(node, element)
      put(node, 'cornerSmoothing', optionalRound3(element.cornerSmoothing))
      put(node, 'boxStyle', boxStyleOf(element.boxStyle))
      break
    case 'svg':
      putSize(node, element)
      node.url = typeof element.url === 'string' ? element.url : ''
      data.matType = 'svg'
      hasData = true
      break
    case 'lottie':
    case 'video':
      // The canvas cannot play these; an empty image of their size holds their place.
      putSize(node, element)
      node.url = ''
      break
    case 'line':
      put(node, 'width', optionalRound3(element.width))
      put(node, 'stroke', readStroke(element.stroke))
      put(node, 'strokeWidth', optionalRound3(element.strokeWidth))
      put(node, 'strokeAlign', element.strokeAlign)
      put(node, 'dashPattern', readDashPattern(element.dashPattern))
      put(node, 'points', readPoints(element.points))
      put(node, 'curve', readCurve(element.curve))
      break
    case 'path':
      // The canvas measures a path from its points; a size of 0 (as earlier builds saved every path)
      // would only hide that measure, so the size is left to the points.
      put(node, 'width', positiveRound3(element.width))
      put(node, 'height', positiveRound3(element.height))
      put(node, 'path', element.pathData)
      putPaint(node, element)
      break
    case 'star':
    case 'polygon':
    case 'ellipse':
      putSize(node, element)
      put(node, 'corners', wholeWithin(element.corners, 3, 20))
      put(node, 'innerRadius', optionalRound3(element.innerRadius))
      put(node, 'startAngle', optionalRound3(element.startAngle))
      put(node, 'endAngle', optionalRound3(element.endAngle))
      put(node, 'sides', wholeWithin(element.sides, 3, 20))
      put(node, 'curve', readCurve(element.curve))
      putPaint(node, element)
      break
    case 'box':
      putSize(node, element)
      putPaint(node, element)
      put(node, 'overflow', element.overflow)
      put(node, 'resizeChildren', element.resizeChildren)
      node.children = childrenOf(element)
      break
    case 'group':
      node.children = childrenOf(element)
      break
  }
  if (element.type === 'rect' || element.type === 'image' || element.type === 'box') {
    const quad = readQuad(element.quad)
    if (quad) {
      data.quad = quad
      hasData = true
    }
  }
  if (hasData) node.data = data
  return node
}

function commonKeys(element: JsonObject, tag: string): CanvasNodeJson {
  const node: CanvasNodeJson = {
    tag,
    x: round3(numberOr(element.x, 0)),
    y: round3(numberOr(element.y, 0)),
    opacity: round3(numberOr(element.opacity, 1)),
    scaleX: round3(numberOr(element.scaleX, 1)),
    scaleY: round3(numberOr(element.scaleY, 1)),
    rotation: round3(radiansToDegrees(numberOr(element.rotation, 0))),
  }
  put(node, 'visible', element.visible)
  node.skewX = round3(skew_to_canvas(element.skewX))
  node.skewY = round3(skew_to_canvas(element.skewY))
  put(node, 'zIndex', element.zIndex)
  put(node, 'className', element.role)
  node.editable = true
  put(node, 'shadow', readShadow(element.shadow))
  put(node, 'innerShadow', readShadow(element.innerShadow))
  return node
}

function positiveRound3(value: unknown): number | undefined {
  const rounded = optionalRound3(value)
  return rounded !== undefined && rounded > 0 ? rounded : undefined
}

function putSize(node: CanvasNodeJson, element: JsonObject): void {
  put(node, 'width', optionalRound3(element.width))
  put(node, 'height', optionalRound3(element.height))
}

function putCornerRadius(target: CanvasNodeJson, source: JsonObject): void {
  if (source.cornerRadius !== undefined) target.cornerRadius = roundCornerRadius(source.cornerRadius)
}

function putPaint(node: CanvasNodeJson, element: JsonObject): void {
  put(node, 'fill', docFillToCanvas(element.fill))
  put(node, 'stroke', readStroke(element.stroke))
  put(node, 'strokeWidth', optionalRound3(element.strokeWidth))
  put(node, 'strokeAlign', element.strokeAlign)
  putCornerRadius(node, element)
  put(node, 'dashPattern', readDashPattern(element.dashPattern))
}

function boxStyleOf(style: unknown): CanvasNodeJson | undefined {
  if (!isObject(style)) return undefined
  const box: CanvasNodeJson = {}
  putPaint(box, style)
  return box
}

function putTextKeys(node: CanvasNodeJson, element: JsonObject): void {
  node.text = typeof element.text === 'string' ? element.text : element.text == null ? '' : String(element.text)
  putSize(node, element)
  put(node, 'fontSize', optionalRound3(element.fontSize))
  put(node, 'fill', docFillToCanvas(element.fill))
  if (typeof element.fontFamily === 'string') node.fontFamily = resolveFontFamily(element.fontFamily)
  put(node, 'fontWeight', element.fontWeight)
  put(node, 'italic', element.italic)
  put(node, 'textDecoration', element.textDecoration)
  put(node, 'letterSpacing', optionalRound3(element.letterSpacing))
  put(node, 'lineHeight', optionalRound3(element.lineHeight))
  put(node, 'textAlign', element.textAlign)
  put(node, 'verticalAlign', element.verticalAlign)
  put(node, 'textOverflow', element.textOverflow)
  put(node, 'scrollSpeed', optionalRound3(element.scrollSpeed))
  put(node, 'padding', readPadding(element.padding))
  put(node, 'resizeFontSize', element.resizeFontSize)
  put(node, 'boxStyle', boxStyleOf(element.boxStyle))
  put(node, 'stroke', readStroke(element.stroke))
  put(node, 'strokeWidth', optionalRound3(element.strokeWidth))
}

function childrenOf(element: JsonObject): CanvasNodeJson[] {
  const children = Array.isArray(element.children) ? element.children : []
  const nodes: CanvasNodeJson[] = []
  for (const child of children) {
    const node = doc_element_to_canvas(child)
    if (node) nodes.push(node)
  }
  return nodes
}

/** Every element of a document as a canvas node, in order; elements of unknown kinds are skipped. */
export function doc_to_canvas(doc: unknown): CanvasNodeJson[] {
  const elements = isObject(doc) && Array.isArray(doc.elements) ? doc.elements : []
  const nodes: CanvasNodeJson[] = []
  for (const element of elements) {
    const node = doc_element_to_canvas(element)
    if (node) nodes.push(node)
  }
  return nodes
}
