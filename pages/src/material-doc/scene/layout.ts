import { isFiniteNumber, isObject, numberOr, round3, type JsonObject } from '../numbers'

// Sizes and positions of stored canvas nodes: the bounds of a node list, the rescale of a
// material's children to its box, and the clearing of text sizes the console should compute.

export interface Bounds {
  x: number
  y: number
  width: number
  height: number
}

export function isTextNode(node: JsonObject): boolean {
  return node.tag === 'Text' || node.type === 'text'
}

export function isGroupNode(node: JsonObject): boolean {
  return node.tag === 'Group' || node.type === 'group'
}

/** The width a text takes when laid out: narrow for ASCII, a full em for other scripts. */
export function estimateTextWidth(text: string, fontSize: number): number {
  let units = 0
  for (const character of text) {
    const code = character.codePointAt(0) as number
    if (character === '\n' || character === '\r') continue
    units += character === ' ' ? 0.3 : code <= 127 ? 0.6 : 1
  }
  return units * fontSize
}

function characterCount(text: string): number {
  let count = 0
  for (const _ of text) count++
  return count
}

function fontSizeOf(node: JsonObject): number {
  return numberOr(node.fontSize, 16)
}

function nodeBox(node: JsonObject): Bounds | null {
  const x = numberOr(node.x, 0)
  const y = numberOr(node.y, 0)
  if (isGroupNode(node)) {
    const inner = boundsOf(node.children)
    return inner && { x: inner.x + x, y: inner.y + y, width: inner.width, height: inner.height }
  }
  let width = numberOr(node.width, 0)
  let height = numberOr(node.height, 0)
  if (isTextNode(node)) {
    const text = typeof node.text === 'string' ? node.text : ''
    if (width <= 0) width = estimateTextWidth(text, fontSizeOf(node))
    if (height <= 0) height = fontSizeOf(node) * 1.2
  }
  return width > 0 && height > 0 ? { x, y, width, height } : null
}

/** The smallest rectangle around the nodes that have a size; null when none has. */
export function boundsOf(nodes: unknown): Bounds | null {
  if (!Array.isArray(nodes)) return null
  let left = Infinity
  let top = Infinity
  let right = -Infinity
  let bottom = -Infinity
  for (const node of nodes) {
    if (!isObject(node)) continue
    const box = nodeBox(node)
    if (!box) continue
    left = Math.min(left, box.x)
    top = Math.min(top, box.y)
    right = Math.max(right, box.x + box.width)
    bottom = Math.max(bottom, box.y + box.height)
  }
  return left === Infinity ? null : { x: left, y: top, width: right - left, height: bottom - top }
}

function scaleKey(node: JsonObject, key: string, factor: number): void {
  if (isFiniteNumber(node[key])) node[key] = round3((node[key] as number) * factor)
}

/** Scales the nodes and their descendants in place. */
export function scaleNodes(nodes: unknown, sx: number, sy: number): void {
  if (!Array.isArray(nodes)) return
  for (const node of nodes) {
    if (!isObject(node)) continue
    scaleKey(node, 'x', sx)
    scaleKey(node, 'y', sy)
    scaleKey(node, 'width', sx)
    scaleKey(node, 'height', sy)
    if (isFiniteNumber(node.fontSize)) node.fontSize = round3(Math.max(1, node.fontSize * sx))
    if (isTextNode(node)) {
      scaleKey(node, 'lineHeight', sy)
      scaleKey(node, 'letterSpacing', sx)
      scaleKey(node, 'strokeWidth', sx)
      if (Array.isArray(node.padding)) {
        const factors = [sy, sx, sy, sx]
        node.padding = factors.map((factor, i) => round3(numberOr((node.padding as unknown[])[i], 0) * factor))
      }
    }
    scaleNodes(node.children, sx, sy)
  }
}

// Scale factors within this band are taken as the same material at its size; outside it the
// children were laid out for another surface.
const KEEP_SCALE_LOW = 0.67
const KEEP_SCALE_HIGH = 1.5
// Only a uniform resize is undone: factors that differ more than this mean the children do not
// fill the box by design (a lower third in a full-screen box), and stretching them would distort.
const UNIFORM_TOLERANCE = 0.05

/** Fits a material root's children to its own size when they were laid out for another surface. */
export function rescaleChildren(root: JsonObject): void {
  const width = numberOr(root.width, 0)
  const height = numberOr(root.height, 0)
  if (!Array.isArray(root.children) || root.children.length === 0 || width <= 0 || height <= 0) return
  const bounds = boundsOf(root.children)
  if (!bounds || bounds.width <= 0 || bounds.height <= 0) return
  const sx = width / bounds.width
  const sy = height / bounds.height
  const inBand = (factor: number) => factor >= KEEP_SCALE_LOW && factor <= KEEP_SCALE_HIGH
  if (inBand(sx) && inBand(sy)) return
  if (Math.abs(sx / sy - 1) > UNIFORM_TOLERANCE) return
  scaleNodes(root.children, sx, sy)
}

/** Sets to 0 the text widths and heights that only restate the text's natural size, recursively. */
export function clearAutomaticTextSizes(node: unknown): void {
  if (!isObject(node)) return
  if (typeof node.text === 'string' && isFiniteNumber(node.fontSize)) {
    const fontSize = node.fontSize
    const naturalWidth = Math.max(1, characterCount(node.text) * fontSize * 0.6)
    const naturalHeight = Math.max(1, fontSize * 1.2)
    if (isFiniteNumber(node.width) && node.width > 0 && Math.abs(node.width - naturalWidth) <= 0.5) node.width = 0
    if (isFiniteNumber(node.height) && node.height > 0 && Math.abs(node.height - naturalHeight) <= 0.5) node.height = 0
  }
  if (Array.isArray(node.children)) for (const child of node.children) clearAutomaticTextSizes(child)
}
