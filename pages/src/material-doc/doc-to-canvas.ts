import { docFillToCanvas } from './fill'
import { resolveFontFamily } from './font-aliases'
import { isObject, numberOr, radiansToDegrees, round3, type JsonObject } from './numbers'
import { assignDefined, optionalRound3, readQuad, roundCornerRadius } from './shape-values'
import { skew_to_canvas } from './skew'
import type { CanvasNodeData, CanvasNodeJson, MaterialDoc } from './types'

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
  if (!tag) return null
  const node = commonKeys(element, tag)
  const data: CanvasNodeData = {}
  if (Array.isArray(element.animationBindings) && element.animationBindings.length > 0) {
    data.animationBindings = element.animationBindings
  }
  if (element.groupId !== undefined) data.groupId = element.groupId

  switch (element.type) {
    case 'text':
      assignDefined(node, textKeys(element))
      break
    case 'rect':
      assignDefined(node, { ...sizeKeys(element), ...paintKeys(element) })
      break
    case 'image':
      assignDefined(node, {
        ...sizeKeys(element),
        url: typeof element.url === 'string' ? element.url : '',
        cornerRadius: cornerRadiusOf(element),
        cornerSmoothing: optionalRound3(element.cornerSmoothing),
        boxStyle: boxStyleOf(element.boxStyle),
      })
      break
    case 'svg':
      assignDefined(node, { ...sizeKeys(element), url: typeof element.url === 'string' ? element.url : '' })
      data.matType = 'svg'
      break
    case 'lottie':
    case 'video':
      // The canvas cannot play these; an empty image of their size holds their place.
      assignDefined(node, { ...sizeKeys(element), url: '' })
      break
    case 'line':
      assignDefined(node, {
        width: optionalRound3(element.width),
        stroke: element.stroke,
        strokeWidth: optionalRound3(element.strokeWidth),
        strokeAlign: element.strokeAlign,
        dashPattern: element.dashPattern,
        points: element.points,
        curve: element.curve,
      })
      break
    case 'path':
      assignDefined(node, { ...sizeKeys(element), path: element.pathData, ...paintKeys(element) })
      break
    case 'star':
    case 'polygon':
    case 'ellipse':
      assignDefined(node, {
        ...sizeKeys(element),
        corners: element.corners,
        innerRadius: element.innerRadius,
        startAngle: element.startAngle,
        endAngle: element.endAngle,
        sides: element.sides,
        curve: element.curve,
        ...paintKeys(element),
      })
      break
    case 'box':
      assignDefined(node, {
        ...sizeKeys(element),
        ...paintKeys(element),
        overflow: element.overflow,
        resizeChildren: element.resizeChildren,
        children: childrenOf(element),
      })
      break
    case 'group':
      node.children = childrenOf(element)
      break
  }
  if (element.type === 'rect' || element.type === 'image' || element.type === 'box') {
    const quad = readQuad(element.quad)
    if (quad) data.quad = quad
  }
  if (Object.keys(data).length > 0) node.data = data
  return node
}

function commonKeys(element: JsonObject, tag: string): CanvasNodeJson {
  return assignDefined({ tag } as CanvasNodeJson, {
    x: round3(numberOr(element.x, 0)),
    y: round3(numberOr(element.y, 0)),
    opacity: round3(numberOr(element.opacity, 1)),
    scaleX: round3(numberOr(element.scaleX, 1)),
    scaleY: round3(numberOr(element.scaleY, 1)),
    rotation: round3(radiansToDegrees(numberOr(element.rotation, 0))),
    visible: element.visible,
    skewX: round3(skew_to_canvas(element.skewX)),
    skewY: round3(skew_to_canvas(element.skewY)),
    zIndex: element.zIndex,
    className: element.role,
    editable: true,
    shadow: element.shadow,
    innerShadow: element.innerShadow,
  })
}

function sizeKeys(element: JsonObject) {
  return { width: optionalRound3(element.width), height: optionalRound3(element.height) }
}

function cornerRadiusOf(element: JsonObject) {
  return element.cornerRadius === undefined ? undefined : roundCornerRadius(element.cornerRadius)
}

function paintKeys(element: JsonObject) {
  return {
    fill: docFillToCanvas(element.fill),
    stroke: element.stroke,
    strokeWidth: optionalRound3(element.strokeWidth),
    strokeAlign: element.strokeAlign,
    cornerRadius: cornerRadiusOf(element),
    dashPattern: element.dashPattern,
  }
}

function boxStyleOf(style: unknown): CanvasNodeJson | undefined {
  if (!isObject(style)) return undefined
  return assignDefined({} as CanvasNodeJson, {
    fill: docFillToCanvas(style.fill),
    stroke: style.stroke,
    strokeWidth: optionalRound3(style.strokeWidth),
    strokeAlign: style.strokeAlign,
    cornerRadius: cornerRadiusOf(style),
    dashPattern: style.dashPattern,
  })
}

function textKeys(element: JsonObject) {
  return {
    text: typeof element.text === 'string' ? element.text : element.text == null ? '' : String(element.text),
    ...sizeKeys(element),
    fontSize: optionalRound3(element.fontSize),
    fill: docFillToCanvas(element.fill),
    fontFamily: typeof element.fontFamily === 'string' ? resolveFontFamily(element.fontFamily) : undefined,
    fontWeight: element.fontWeight,
    italic: element.italic,
    textDecoration: element.textDecoration,
    letterSpacing: optionalRound3(element.letterSpacing),
    lineHeight: optionalRound3(element.lineHeight),
    textAlign: element.textAlign,
    verticalAlign: element.verticalAlign,
    textOverflow: element.textOverflow,
    scrollSpeed: optionalRound3(element.scrollSpeed),
    padding: element.padding,
    resizeFontSize: element.resizeFontSize,
    boxStyle: boxStyleOf(element.boxStyle),
    stroke: element.stroke,
    strokeWidth: optionalRound3(element.strokeWidth),
  }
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
