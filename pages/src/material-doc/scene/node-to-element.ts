import { colour_to_css } from '../colour'
import { isGradientEnd } from '../gradient'
import { degreesToRadians, isFiniteNumber, isNonEmptyText, isObject, numberOr, round3, type JsonObject } from '../numbers'
import { assignDefined, optionalRound3, readQuad } from '../shape-values'
import { skew_from_canvas } from '../skew'
import type { DocElement, Fill } from '../types'

// Stored scene content to the document elements the director console plays. This rule set differs
// from the designer's on purpose: it reads the wider set of node names older scene content holds,
// keeps internal children, sizes every shape (0 when unsized) and rounds the stacking order.

const KIND_OF_NAME: Record<string, string> = {
  Text: 'text',
  Number: 'text',
  Paragraph: 'text',
  HTML: 'text',
  Rect: 'rect',
  Line: 'line',
  Image: 'image',
  Group: 'group',
  Box: 'box',
  Flow: 'box',
  Path: 'path',
  Star: 'star',
  Polygon: 'polygon',
  Ellipse: 'ellipse',
  SVG: 'svg',
  Svg: 'svg',
  Canvas: 'box',
  VideoCanvas: 'video',
  Video: 'video',
}

const UNBOUND_VIDEO_FILL: Fill = { type: 'solid', color: 'rgba(0,0,0,0.25)' }

function nodeName(node: JsonObject): unknown {
  return typeof node.tag === 'string' ? node.tag : node.type
}

/** One stored canvas node as the console's document element; null when it gives none. */
export function scene_node_to_element(node: unknown): DocElement | null {
  if (!isObject(node)) return null
  const name = nodeName(node)
  const kind = typeof name === 'string' ? KIND_OF_NAME[name] : undefined
  if (!kind) return null
  const element = commonKeys(node)
  switch (kind) {
    case 'text':
      return assignDefined(element, textKeys(node))
    case 'rect':
      return assignDefined(element, { type: 'rect', ...sizeOf(node), fill: sceneFill(node.fill), ...outline(node), quad: quadOf(node) })
    case 'line':
      return assignDefined(element, {
        type: 'line',
        width: sizeOf(node).width,
        stroke: typeof node.stroke === 'string' ? node.stroke : '#000000',
        strokeWidth: round3(numberOr(node.strokeWidth, 1)),
        points: Array.isArray(node.points) ? node.points : undefined,
        curve: optionalRound3(node.curve),
      })
    case 'image':
      return assignDefined(element, {
        type: 'image',
        ...sizeOf(node),
        url: unescapedUrl(node.url),
        ...outline(node),
        quad: quadOf(node),
        strokeAlign: node.strokeAlign,
        crop: cropOf(node.crop),
      })
    case 'svg':
      return assignDefined(element, { type: 'svg', ...sizeOf(node), url: unescapedUrl(node.url) })
    case 'path':
      return assignDefined(element, {
        type: 'path',
        ...sizeOf(node),
        pathData: typeof node.path === 'string' ? node.path : '',
        fill: sceneFill(node.fill),
        stroke: strokeOf(node),
        strokeWidth: optionalRound3(node.strokeWidth),
      })
    case 'star':
      return assignDefined(element, {
        type: 'star',
        ...sizeOf(node),
        corners: numberOr(node.corners, 5),
        innerRadius: numberOr(node.innerRadius, 0.5),
        startAngle: numberOr(node.startAngle, 0),
        fill: sceneFill(node.fill),
        stroke: strokeOf(node),
        strokeWidth: optionalRound3(node.strokeWidth),
        cornerRadius: firstRadius(node.cornerRadius),
      })
    case 'polygon':
      return assignDefined(element, {
        type: 'polygon',
        ...sizeOf(node),
        sides: numberOr(node.sides, 6),
        startAngle: numberOr(node.startAngle, 0),
        curve: node.curve,
        fill: sceneFill(node.fill),
        stroke: strokeOf(node),
        strokeWidth: optionalRound3(node.strokeWidth),
      })
    case 'ellipse':
      return assignDefined(element, {
        type: 'ellipse',
        ...sizeOf(node),
        startAngle: numberOr(node.startAngle, 0),
        endAngle: numberOr(node.endAngle, 360),
        innerRadius: numberOr(node.innerRadius, 0),
        fill: sceneFill(node.fill),
        stroke: strokeOf(node),
        strokeWidth: optionalRound3(node.strokeWidth),
      })
    case 'video':
      return isFiniteNumber(node.slot) || typeof node.deviceId === 'string'
        ? assignDefined(element, videoKeys(node))
        : assignDefined(element, boxKeys(node, UNBOUND_VIDEO_FILL))
    case 'group':
      return assignDefined(element, { type: 'group', children: childElements(node) })
    default: {
      const fill = name === 'Canvas' ? UNBOUND_VIDEO_FILL : node.fill === undefined ? { type: 'solid', color: 'rgba(0,0,0,0)' } : sceneFill(node.fill)
      return assignDefined(element, boxKeys(node, fill as Fill))
    }
  }
}

function commonKeys(node: JsonObject): DocElement {
  return assignDefined({} as DocElement, {
    x: round3(numberOr(node.x, 0)),
    y: round3(numberOr(node.y, 0)),
    opacity: round3(numberOr(node.opacity, 1)),
    scaleX: round3(numberOr(node.scaleX, 1)),
    scaleY: round3(numberOr(node.scaleY, 1)),
    // Stored content holds the canvas library's skew values, like the designer's canvas.
    skewX: round3(skew_from_canvas(numberOr(node.skewX, 0))),
    skewY: round3(skew_from_canvas(numberOr(node.skewY, 0))),
    rotation: round3(degreesToRadians(numberOr(node.rotation, 0))),
    visible: !(node.visible === false || node.visible === 0),
    zIndex: Math.round(numberOr(node.zIndex, 0)),
    role: isNonEmptyText(node.className) ? node.className : isNonEmptyText(node.role) ? node.role : undefined,
  })
}

function sizeOf(node: JsonObject) {
  return { width: round3(numberOr(node.width, 0)), height: round3(numberOr(node.height, 0)) }
}

function strokeOf(node: JsonObject): string | undefined {
  return typeof node.stroke === 'string' ? node.stroke : undefined
}

function cornerRadiusOf(value: unknown): number | number[] | undefined {
  if (isFiniteNumber(value)) return value
  if (Array.isArray(value) && value.length > 0) return value.slice(0, 4).map((radius) => round3(numberOr(radius, 0)))
  return undefined
}

function firstRadius(value: unknown): number | undefined {
  const radius = cornerRadiusOf(value)
  return Array.isArray(radius) ? radius[0] : radius
}

function outline(node: JsonObject) {
  return { stroke: strokeOf(node), strokeWidth: optionalRound3(node.strokeWidth), cornerRadius: cornerRadiusOf(node.cornerRadius) }
}

function quadOf(node: JsonObject): number[] | undefined {
  return isObject(node.data) ? readQuad(node.data.quad) : undefined
}

function cropOf(value: unknown): unknown[] | undefined {
  return Array.isArray(value) ? value.slice(0, 4) : undefined
}

function unescapedUrl(value: unknown): string {
  return typeof value === 'string' ? value.replace(/\\\//g, '/') : ''
}

/** A stored fill as a document fill; colour objects read like the designer's canvas colours. */
export function sceneFill(fill: unknown): Fill {
  if (typeof fill === 'string') return { type: 'solid', color: fill }
  if (!isObject(fill)) return { type: 'solid', color: '#000000' }
  if (fill.type === 'linear' || fill.type === 'radial') {
    const stops = (Array.isArray(fill.stops) ? fill.stops : [])
      .filter((stop: unknown) => isObject(stop) && (typeof stop.color === 'string' || isObject(stop.color)))
      .map((stop: JsonObject) => ({ offset: numberOr(stop.offset, 0), color: colour_to_css(stop.color) }))
    return {
      type: fill.type,
      from: isGradientEnd(fill.from) ? fill.from : 'left',
      to: isGradientEnd(fill.to) ? fill.to : 'right',
      stops: stops.length > 0 ? stops : [{ offset: 0, color: '#000000' }],
    }
  }
  if (typeof fill.url === 'string') return { type: 'image', url: unescapedUrl(fill.url), mode: 'cover' }
  if (fill.type === 'solid' && fill.color !== undefined) return { type: 'solid', color: colour_to_css(fill.color) }
  return { type: 'solid', color: '#000000' }
}

function textKeys(node: JsonObject) {
  let fontSize = optionalRound3(node.fontSize) ?? 16
  const height = numberOr(node.height, 0)
  if (node.resizeFontSize === true && fontSize <= 0) {
    fontSize = height > 0 ? Math.min(120, Math.max(16, Math.round(height * 0.7))) : 32
  }
  const { width: w, height: h } = sizeOf(node)
  return {
    type: 'text',
    text: typeof node.text === 'string' ? node.text : node.text == null ? '' : String(node.text),
    width: w !== 0 ? w : undefined,
    height: h !== 0 ? h : undefined,
    fontSize,
    fill: sceneFill(node.fill),
    fontFamily: isNonEmptyText(node.fontFamily) ? node.fontFamily : 'sans-serif',
    fontWeight: typeof node.fontWeight === 'string' ? node.fontWeight : undefined,
    italic: node.italic === true,
    letterSpacing: optionalRound3(node.letterSpacing),
    lineHeight: lineHeightOf(node.lineHeight, fontSize),
    textAlign: typeof node.textAlign === 'string' ? node.textAlign : 'left',
    verticalAlign: typeof node.verticalAlign === 'string' ? node.verticalAlign : 'top',
    padding: Array.isArray(node.padding) ? node.padding : undefined,
    boxStyle: boxStyleOf(node.boxStyle),
    resizeFontSize: node.resizeFontSize === true,
    textOverflow: typeof node.textOverflow === 'string' ? node.textOverflow : undefined,
    scrollSpeed: isFiniteNumber(node.scrollSpeed) && node.scrollSpeed > 0 ? round3(node.scrollSpeed) : undefined,
    stroke: strokeOf(node),
    strokeWidth: optionalRound3(node.strokeWidth),
  }
}

function lineHeightOf(value: unknown, fontSize: number): number | undefined {
  if (isFiniteNumber(value)) return round3(value)
  if (isObject(value) && value.type === 'percent' && isFiniteNumber(value.value)) return round3(value.value * fontSize)
  return undefined
}

function boxStyleOf(style: unknown) {
  if (!isObject(style)) return undefined
  return assignDefined(
    { x: 0, y: 0, width: 0, height: 0, fill: sceneFill(style.fill) },
    { stroke: strokeOf(style), strokeWidth: optionalRound3(style.strokeWidth), cornerRadius: cornerRadiusOf(style.cornerRadius) },
  )
}

function videoKeys(node: JsonObject) {
  const deviceIndex = isFiniteNumber(node.deviceIndex) && node.deviceIndex >= 0 ? node.deviceIndex : undefined
  return {
    type: 'video',
    ...sizeOf(node),
    slot: isFiniteNumber(node.slot) ? node.slot : undefined,
    deviceIndex,
    deviceW: deviceIndex === undefined ? undefined : node.deviceW,
    deviceH: deviceIndex === undefined ? undefined : node.deviceH,
    deviceFps: deviceIndex === undefined ? undefined : node.deviceFps,
    deviceId: isNonEmptyText(node.deviceId) ? node.deviceId : undefined,
    url: isNonEmptyText(node.streamUrl) ? node.streamUrl : undefined,
    ...outline(node),
    crop: cropOf(node.crop),
  }
}

function boxKeys(node: JsonObject, fill: Fill) {
  return {
    type: 'box',
    ...sizeOf(node),
    fill,
    ...outline(node),
    quad: quadOf(node),
    overflow: typeof node.overflow === 'string' ? node.overflow : undefined,
    resizeChildren: node.resizeChildren === true,
    children: childElements(node),
  }
}

function childElements(node: JsonObject): DocElement[] {
  const children = Array.isArray(node.children) ? node.children : []
  const elements: DocElement[] = []
  for (const child of children) {
    const element = scene_node_to_element(child)
    if (element) elements.push(element)
  }
  return elements
}
