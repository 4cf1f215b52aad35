import { isFiniteNumber, isNonEmptyText, isObject, numberOr, radiansToDegrees, round3, type JsonObject } from '../numbers'
import type { DirectorElement } from '../types'
import { parse_scene_content } from './content'
import { director_colour_to_css } from './director-colour'
import { boundsOf, clearAutomaticTextSizes, isGroupNode, scaleNodes } from './layout'

/**
 * A stored scene material's canvas node updated from the console's edit of it. Text content is
 * answered as text, an object is patched in place; content that cannot be read comes back as it was.
 */
export function patch_scene_content(content: unknown, element: DirectorElement): unknown {
  try {
    const node = typeof content === 'string' ? parse_scene_content(content) : content
    if (!isObject(node) || !isObject(element)) return content
    patchNode(node, element)
    return typeof content === 'string' ? JSON.stringify(node) : node
  } catch {
    return content
  }
}

function patchNode(node: JsonObject, element: JsonObject): void {
  clearAutomaticTextSizes(node)
  patchSize(node, element)
  patchCrop(node, element)
  patchPosition(node, element)
  patchCommonKeys(node, element)
  if (isTextNode(node)) patchBackground(node, element)
  patchOutlineKeys(node, element)
  patchText(node, element)
  patchShapePart(node, element)
}

function isTextNode(node: JsonObject): boolean {
  return node.tag === 'Text' || node.type === 'text'
}

function patchSize(node: JsonObject, element: JsonObject): void {
  const a = numberOr(node.width, 0)
  const c = numberOr(node.height, 0)
  const u = numberOr(element.w, a)
  const l = numberOr(element.h, c)
  if (a > 0 && c > 0 && (u !== a || l !== c)) {
    const bounds = boundsOf(node.children)
    const bw = bounds && bounds.width > 0 ? bounds.width : a
    const bh = bounds && bounds.height > 0 ? bounds.height : c
    scaleNodes(node.children, u / bw, l / bh)
  }
  if (u > 0) node.width = round3(u)
  if (l > 0) node.height = round3(l)
}

function fourFinite(value: unknown): number[] | null {
  if (!Array.isArray(value) || value.length < 4) return null
  const four = value.slice(0, 4)
  return four.every(isFiniteNumber) ? four.map(round3) : null
}

function patchCrop(node: JsonObject, element: JsonObject): void {
  let crop = element.crop
  if (crop === undefined && Array.isArray(element.children) && element.children.length === 1 && isObject(element.children[0])) {
    crop = element.children[0].crop
  }
  const four = fourFinite(crop)
  if (four) node.crop = four
  else delete node.crop
}

function patchPosition(node: JsonObject, element: JsonObject): void {
  const origin = isGroupNode(node) ? boundsOf(node.children) : null
  if (isFiniteNumber(element.x)) node.x = round3(element.x - (origin?.x ?? 0))
  if (isFiniteNumber(element.y)) node.y = round3(element.y - (origin?.y ?? 0))
}

function patchCommonKeys(node: JsonObject, element: JsonObject): void {
  if (isFiniteNumber(element.rotation)) node.rotation = round3(radiansToDegrees(element.rotation))
  node.opacity = round3(numberOr(element.opacity, 1))
  if (typeof element.visible === 'boolean') node.visible = element.visible
  if (typeof element.locked === 'boolean') node.locked = element.locked
  if (isNonEmptyText(element.name)) node.name = element.name
  if (element.text !== undefined) node.text = String(element.text)
  if (isFiniteNumber(element.font_size)) node.fontSize = round3(element.font_size)
  if (typeof element.font_family === 'string') node.fontFamily = element.font_family
  if (takesFlatColour(element)) node.fill = director_colour_to_css(element.color)
  if (isFiniteNumber(element.letter_spacing) && element.letter_spacing !== 0) node.letterSpacing = element.letter_spacing
}

// A part painted with a gradient also reports a flat colour; the stored fill (the gradient) stays.
function takesFlatColour(part: JsonObject): boolean {
  return part.color !== undefined && part.fill_gradient === undefined
}

function patchBackground(node: JsonObject, element: JsonObject): void {
  const colour = element.bg_color
  if (!Array.isArray(colour) || colour.length < 4) return
  if (numberOr(colour[3], 0) > 0) {
    node.boxStyle = { fill: director_colour_to_css(colour) }
    if (Array.isArray(element.bg_pad) && element.bg_pad.length === 4) {
      node.padding = element.bg_pad.map((entry: unknown) => round3(numberOr(entry, 0)))
    }
  } else {
    delete node.boxStyle
    delete node.padding
  }
}

function patchOutlineKeys(node: JsonObject, element: JsonObject): void {
  if (isFiniteNumber(element.corner_radius)) node.cornerRadius = round3(element.corner_radius)
  if (element.stroke_color !== undefined) node.stroke = director_colour_to_css(element.stroke_color)
  if (isFiniteNumber(element.stroke_width)) node.strokeWidth = round3(element.stroke_width)
  if (element.stroke_align !== undefined) node.strokeAlign = element.stroke_align
}

// A console part's outline: a stroke of positive width sets both keys, anything else removes both.
function applyOutline(target: JsonObject, part: JsonObject): void {
  if (Array.isArray(part.stroke_color) && isFiniteNumber(part.stroke_width) && part.stroke_width > 0) {
    target.stroke = director_colour_to_css(part.stroke_color)
    target.strokeWidth = round3(part.stroke_width)
  } else {
    delete target.stroke
    delete target.strokeWidth
  }
}

/** The value itself or its first descendant, depth first, that matches. */
function findFirst(root: JsonObject, matches: (value: JsonObject) => boolean): JsonObject | null {
  if (matches(root)) return root
  const children = Array.isArray(root.children) ? root.children : []
  for (const child of children) {
    if (!isObject(child)) continue
    const found = findFirst(child, matches)
    if (found) return found
  }
  return null
}

function patchText(node: JsonObject, element: JsonObject): void {
  const source = findFirst(element, (part) => part.type === 'text' || typeof part.text === 'string')
  const target = findFirst(node, (part) => part.tag === 'Text' || part.type === 'text' || typeof part.text === 'string')
  if (!source || !target) return
  if (source.text !== undefined) target.text = String(source.text)
  if (isFiniteNumber(source.font_size)) target.fontSize = round3(source.font_size)
  if (typeof source.font_family === 'string') target.fontFamily = source.font_family
  if (takesFlatColour(source)) target.fill = director_colour_to_css(source.color)
  if (isFiniteNumber(source.letter_spacing)) target.letterSpacing = source.letter_spacing
  if (isFiniteNumber(source.opacity)) target.opacity = round3(source.opacity)
  if (isFiniteNumber(source.scroll_speed)) target.scrollSpeed = source.scroll_speed
  patchBackground(target, source)
  if (isFiniteNumber(source.width) && source.width <= 0) target.width = 0
  if (isFiniteNumber(source.height) && source.height <= 0) target.height = 0
  applyOutline(target, source)
}

const PART_TYPES: Record<string, readonly string[]> = {
  Rect: ['rect'],
  Image: ['image'],
  Path: ['path'],
  Video: ['video', 'local_camera', 'remote_camera'],
}

function patchShapePart(node: JsonObject, element: JsonObject): void {
  const types = typeof node.tag === 'string' ? PART_TYPES[node.tag] : undefined
  if (!types) return
  const part = findFirst(element, (value) => typeof value.type === 'string' && types.includes(value.type))
  if (!part) return
  if (node.tag === 'Rect') {
    if (takesFlatColour(part)) node.fill = director_colour_to_css(part.color)
    if (isFiniteNumber(part.corner_radius)) node.cornerRadius = round3(part.corner_radius)
  } else if (node.tag === 'Path') {
    if (part.fill_color !== undefined) node.fill = director_colour_to_css(part.fill_color)
    if (isFiniteNumber(part.opacity)) node.opacity = round3(part.opacity)
  } else {
    if (isFiniteNumber(part.corner_radius)) node.cornerRadius = round3(part.corner_radius)
    if (isFiniteNumber(part.opacity)) node.opacity = round3(part.opacity)
  }
  applyOutline(node, part)
  const ownRotation = numberOr(element.rotation, 0)
  if (ownRotation === 0 && isFiniteNumber(part.rotation)) node.rotation = round3(radiansToDegrees(part.rotation))
  if (node.tag === 'Video') patchVideoSource(node, part)
}

function patchVideoSource(node: JsonObject, part: JsonObject): void {
  if (isNonEmptyText(part.device_id)) node.deviceId = part.device_id
  if (isFiniteNumber(part.plaza_id) && part.plaza_id > 0) node.plazaId = part.plaza_id
  else delete node.plazaId
  const id = part.device_id
  if (typeof id === 'string' && (id.startsWith('remote:') || id.startsWith('plaza:'))) {
    node.volume = round3(numberOr(part.volume, 100))
    node.muted = part.muted === true
  }
}
