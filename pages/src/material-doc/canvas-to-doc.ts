import { canvasFillToDoc } from './fill'
import { resolveFontFamily } from './font-aliases'
import { degreesToRadians, isFiniteNumber, isNonEmptyText, isObject, numberOr, round3, type JsonObject } from './numbers'
import { assignDefined, optionalRound3, readQuad, roundCornerRadius } from './shape-values'
import { skew_from_canvas } from './skew'
import type { BoxStyle, DocElement, MaterialDoc } from './types'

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
  if (!kind) return null
  const element = commonKeys(node, dx, dy)
  switch (node.tag) {
    case 'Text':
      return assignDefined(element, { type: 'text', ...textKeys(node) })
    case 'Rect':
      return assignDefined(element, { type: 'rect', ...rectKeys(node) })
    case 'Line':
      return assignDefined(element, {
        type: 'line',
        width: round3(numberOr(node.width, 0)),
        stroke: node.stroke ?? '#000000',
        strokeWidth: round3(numberOr(node.strokeWidth, 1)),
        strokeAlign: node.strokeAlign,
        dashPattern: node.dashPattern,
        points: node.points,
        curve: node.curve,
      })
    case 'Image':
      return assignDefined(element, imageKeys(node))
    case 'Path':
      return assignDefined(element, {
        type: 'path',
        ...sizeKeys(node),
        pathData: typeof node.path === 'string' ? node.path : '',
        ...paintKeys(node),
        cornerRadius: node.cornerRadius === undefined ? undefined : firstRadius(node.cornerRadius),
      })
    case 'Star':
      return assignDefined(element, {
        type: 'star',
        ...sizeKeys(node),
        corners: numberOr(node.corners, 5),
        innerRadius: numberOr(node.innerRadius, 0.5),
        startAngle: numberOr(node.startAngle, 0),
        ...paintKeys(node),
      })
    case 'Polygon':
      return assignDefined(element, {
        type: 'polygon',
        ...sizeKeys(node),
        sides: numberOr(node.sides, 6),
        startAngle: numberOr(node.startAngle, 0),
        curve: node.curve,
        ...paintKeys(node),
      })
    case 'Ellipse':
      return assignDefined(element, {
        type: 'ellipse',
        ...sizeKeys(node),
        startAngle: numberOr(node.startAngle, 0),
        endAngle: numberOr(node.endAngle, 360),
        innerRadius: numberOr(node.innerRadius, 0),
        ...paintKeys(node),
      })
    case 'Box':
      return assignDefined(element, {
        type: 'box',
        ...sizeKeys(node),
        fill: canvasFillToDoc(node.fill),
        stroke: node.stroke,
        strokeWidth: optionalRound3(node.strokeWidth),
        cornerRadius: node.cornerRadius === undefined ? undefined : roundCornerRadius(node.cornerRadius),
        quad: quadOf(node),
        overflow: node.overflow,
        resizeChildren: node.resizeChildren === true,
        children: convertChildren(node, mode, mode === 'offset'),
      })
    default:
      return assignDefined(element, { type: 'group', children: convertChildren(node, mode, false) })
  }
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
  const data = isObject(node.data) ? node.data : {}
  return assignDefined({} as DocElement, {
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
    role: isNonEmptyText(node.className) ? node.className : undefined,
    groupId: data.groupId,
    animationBindings: data.animationBindings,
    shadow: node.shadow,
    innerShadow: node.innerShadow,
  })
}

function sizeKeys(node: JsonObject) {
  return { width: round3(numberOr(node.width, 0)), height: round3(numberOr(node.height, 0)) }
}

function paintKeys(node: JsonObject) {
  return {
    fill: canvasFillToDoc(node.fill),
    stroke: node.stroke,
    strokeWidth: optionalRound3(node.strokeWidth),
    strokeAlign: node.strokeAlign,
    cornerRadius: node.cornerRadius === undefined ? undefined : roundCornerRadius(node.cornerRadius),
    dashPattern: node.dashPattern,
  }
}

function firstRadius(value: unknown): number {
  return round3(numberOr(Array.isArray(value) ? value[0] : value, 0))
}

function quadOf(node: JsonObject): number[] | undefined {
  return isObject(node.data) ? readQuad(node.data.quad) : undefined
}

function rectKeys(node: JsonObject) {
  return { ...sizeKeys(node), ...paintKeys(node), quad: quadOf(node) }
}

function boxStyleOf(node: JsonObject): BoxStyle | undefined {
  if (!isObject(node.boxStyle)) return undefined
  const { type: _type, ...style } = canvas_element_to_doc({ ...node.boxStyle, tag: 'Rect' }) as DocElement
  return style
}

function textKeys(node: JsonObject) {
  const fontSize = round3(numberOr(node.fontSize, 16))
  return {
    text: typeof node.text === 'string' ? node.text : node.text == null ? '' : String(node.text),
    width: optionalRound3(node.width),
    height: optionalRound3(node.height),
    fontSize,
    fill: canvasFillToDoc(node.fill),
    fontFamily: resolveFontFamily(isNonEmptyText(node.fontFamily) ? node.fontFamily : 'sans-serif'),
    fontWeight: node.fontWeight,
    italic: node.italic === true,
    textDecoration: node.textDecoration,
    letterSpacing: optionalRound3(node.letterSpacing),
    lineHeight: lineHeightInPixels(node.lineHeight, numberOr(node.fontSize, 16)),
    textAlign: typeof node.textAlign === 'string' ? node.textAlign : 'left',
    verticalAlign: typeof node.verticalAlign === 'string' ? node.verticalAlign : 'top',
    textOverflow: node.textOverflow,
    scrollSpeed: optionalRound3(node.scrollSpeed),
    padding: node.padding,
    resizeFontSize: node.resizeFontSize === true,
    boxStyle: boxStyleOf(node),
    stroke: node.stroke,
    strokeWidth: optionalRound3(node.strokeWidth),
  }
}

function lineHeightInPixels(value: unknown, fontSize: number): number | undefined {
  if (isFiniteNumber(value)) return round3(value)
  if (isObject(value) && value.type === 'percent' && isFiniteNumber(value.value)) return round3(value.value * fontSize)
  return undefined
}

function imageKeys(node: JsonObject) {
  const data = isObject(node.data) ? node.data : {}
  const size = sizeKeys(node)
  const url = typeof node.url === 'string' ? node.url : ''
  if (data.matType === 'svg') return { type: 'svg', ...size, url }
  return {
    type: 'image',
    ...size,
    url,
    cornerRadius: node.cornerRadius === undefined ? undefined : roundCornerRadius(node.cornerRadius),
    cornerSmoothing: optionalRound3(node.cornerSmoothing),
    quad: quadOf(node),
    boxStyle: boxStyleOf(node),
  }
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
  const x = round3(numberOr(node.x, 0))
  const y = round3(numberOr(node.y, 0))
  const children = Array.isArray(node.children) ? node.children : []
  const elements: DocElement[] = []
  for (const child of children) {
    const element = canvas_element_to_doc(child, numberOr(node.x, 0), numberOr(node.y, 0))
    if (element) elements.push(element)
  }
  return {
    name,
    mtrType: type,
    x,
    y,
    width: round3(numberOr(node.width, 1920)),
    height: round3(numberOr(node.height, 1080)),
    elements,
    animationClips: [],
    groups: [],
  }
}
