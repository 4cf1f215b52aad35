// The four-corner warp's geometry: quads, the drawing grid, drags, hit tests and corner-radius handles.
// Plain numbers only, so that every rule is testable without a canvas.

export interface Point {
  x: number
  y: number
}

/** Corners top-left, top-right, bottom-right, bottom-left as x, y fractions of the element's size. */
export type Quad = number[]
export type Corners = [Point, Point, Point, Point]

export const IDENTITY_QUAD: readonly number[] = Object.freeze([0, 0, 1, 0, 1, 1, 0, 1])
export const QUAD_MIN = -5
export const QUAD_MAX = 6
export const MAX_GRID = 12
// While a warp is dragged it is drawn on at most this many cells per side: 18 triangles instead of 288.
export const PREVIEW_MAX_GRID = 3
// A 1920 x 1080 surface at pixel ratio 3: 75 MB of pixels. Larger surfaces draw at a lower ratio.
export const MAX_SURFACE_PIXELS = 1920 * 1080 * 9
const CONVEX_EPSILON = 1e-9
const IDENTITY_TOLERANCE = 0.01
const NEWTON_STEPS = 6
export const RADIUS_HANDLE_GAP = 14

/** Edge index to its two corner indices: top, right, bottom, left. */
export const EDGE_CORNERS: readonly (readonly [number, number])[] = [
  [0, 1],
  [1, 2],
  [2, 3],
  [3, 0],
]

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value))
// Adding 0 turns -0 into 0: stored quads never carry a negative zero.
export const round4 = (value: number) => Math.round(value * 10000) / 10000 + 0
const round1 = (value: number) => Math.round(value * 10) / 10 + 0

export function isQuad(value: unknown): value is Quad {
  return Array.isArray(value) && value.length === 8 && value.every((n) => typeof n === 'number' && Number.isFinite(n))
}

/** Rectangles, boxes and pictures can be warped; SVG images (an image with `matType`) cannot. */
export function isQuadCapable(tag: unknown, data: unknown): boolean {
  if (tag === 'Rect' || tag === 'Box') return true
  if (tag !== 'Image') return false
  const matType = data && typeof data === 'object' ? (data as { matType?: unknown }).matType : undefined
  return matType === undefined || matType === null || matType === ''
}

/** Width or height 0 counts as 1, so that a fraction never divides by zero. */
export const unitSize = (size: number) => (Number.isFinite(size) && size !== 0 ? size : 1)

export function quadCorners(quad: Quad, width: number, height: number): Corners {
  return [0, 1, 2, 3].map((i) => ({ x: quad[i * 2] * width, y: quad[i * 2 + 1] * height })) as Corners
}

export function isNearIdentity(quad: Quad): boolean {
  return quad.every((value, i) => Math.abs(value - IDENTITY_QUAD[i]) <= IDENTITY_TOLERANCE)
}

/** The drawing grid's cells per side: more where the quad bends more, and where it is shown larger. */
export function gridSize(corners: Corners, scale: number): number {
  const [p0, p1, p2, p3] = corners
  const d = Math.hypot(p0.x - p1.x - p3.x + p2.x, p0.y - p1.y - p3.y + p2.y)
  const n = Math.ceil(Math.sqrt((d * Math.max(scale, 0.01)) / 0.75))
  return clamp(Number.isFinite(n) ? n : MAX_GRID, 1, MAX_GRID)
}

/** The grid of the preview drawn while dragging: as fine as the exact one up to a few cells. */
export const previewGrid = (n: number) => Math.min(n, PREVIEW_MAX_GRID)

/** Every turn the same way and none straight: a quad that folds over itself cannot be drawn as a warp. */
export function isStrictlyConvex(corners: readonly Point[]): boolean {
  let sign = 0
  for (let i = 0; i < 4; i++) {
    const a = corners[i]
    const b = corners[(i + 1) % 4]
    const c = corners[(i + 2) % 4]
    const cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x)
    if (!(Math.abs(cross) >= CONVEX_EPSILON)) return false
    const s = Math.sign(cross)
    if (sign === 0) sign = s
    else if (s !== sign) return false
  }
  return true
}

export const clampFraction = (value: number) => round4(clamp(value, QUAD_MIN, QUAD_MAX))

function acceptQuad(quad: Quad): Quad | null {
  const corners = [0, 1, 2, 3].map((i) => ({ x: quad[i * 2], y: quad[i * 2 + 1] }))
  return isStrictlyConvex(corners) ? quad : null
}

/** The quad with one corner moved to an element point; null when the result would not be convex. */
export function dragCorner(quad: Quad, corner: number, point: Point, width: number, height: number): Quad | null {
  const next = quad.slice()
  next[corner * 2] = clampFraction(point.x / unitSize(width))
  next[corner * 2 + 1] = clampFraction(point.y / unitSize(height))
  return acceptQuad(next)
}

/** The quad at the drag's start with one edge moved by the pointer's movement (element units). */
export function dragEdge(start: Quad, edge: number, dx: number, dy: number, width: number, height: number): Quad | null {
  const next = start.slice()
  for (const corner of EDGE_CORNERS[edge]) {
    next[corner * 2] = clampFraction(start[corner * 2] + dx / unitSize(width))
    next[corner * 2 + 1] = clampFraction(start[corner * 2 + 1] + dy / unitSize(height))
  }
  return acceptQuad(next)
}

/** How far the quad reaches outside the element's box, in element units. */
export function quadOverflow(corners: Corners, width: number, height: number): number {
  let most = 0
  for (const p of corners) {
    most = Math.max(most, -p.x, p.x - width, -p.y, p.y - height)
  }
  return most
}

export function quadSignature(width: number, height: number, quad: Quad): string {
  return `${width}x${height}:${quad.join(',')}`
}

export function bilinear(corners: Corners, u: number, v: number): Point {
  const [p0, p1, p2, p3] = corners
  const a = (1 - u) * (1 - v)
  const b = u * (1 - v)
  const c = u * v
  const d = (1 - u) * v
  return { x: a * p0.x + b * p1.x + c * p2.x + d * p3.x, y: a * p0.y + b * p1.y + c * p2.y + d * p3.y }
}

/** The u, v a point has under the bilinear map: six Newton steps from the centre. */
export function inverseBilinear(corners: Corners, point: Point): { u: number; v: number } {
  const [p0, p1, p2, p3] = corners
  let u = 0.5
  let v = 0.5
  for (let step = 0; step < NEWTON_STEPS; step++) {
    const at = bilinear(corners, u, v)
    const fx = at.x - point.x
    const fy = at.y - point.y
    const dux = (1 - v) * (p1.x - p0.x) + v * (p2.x - p3.x)
    const duy = (1 - v) * (p1.y - p0.y) + v * (p2.y - p3.y)
    const dvx = (1 - u) * (p3.x - p0.x) + u * (p2.x - p1.x)
    const dvy = (1 - u) * (p3.y - p0.y) + u * (p2.y - p1.y)
    const det = dux * dvy - dvx * duy
    if (Math.abs(det) < 1e-9) break
    u -= (fx * dvy - fy * dvx) / det
    v -= (fy * dux - fx * duy) / det
  }
  return { u, v }
}

/** Where an element point of a warped element shows: the bilinear map of the quad's screen corners. */
export function quadToScreen(screenCorners: Corners, p: Point, width: number, height: number): Point {
  return bilinear(screenCorners, p.x / unitSize(width), p.y / unitSize(height))
}

/** The element point under a screen point of a warped element: the inverse of `quadToScreen`. */
export function quadToElement(screenCorners: Corners, screen: Point, width: number, height: number): Point {
  const { u, v } = inverseBilinear(screenCorners, screen)
  return { x: u * width, y: v * height }
}

/**
 * The four corner-radius handles on the screen, given how an element point maps to the screen (through
 * the quad on a warped element): one element unit along each edge from the corner sets the screen scale.
 */
export function radiusHandlesOnScreen(toScreen: (p: Point) => Point, radius: unknown, width: number, height: number): Point[] {
  const radii = fourRadii(radius)
  return [0, 1, 2, 3].map((k) => {
    const corner = { x: k === 1 || k === 2 ? width : 0, y: k >= 2 ? height : 0 }
    const origin = toScreen(corner)
    const alongX = toScreen({ x: corner.x + (k === 1 || k === 2 ? -1 : 1), y: corner.y })
    const alongY = toScreen({ x: corner.x, y: corner.y + (k >= 2 ? -1 : 1) })
    const hx = Math.hypot(alongX.x - origin.x, alongX.y - origin.y)
    const hy = Math.hypot(alongY.x - origin.x, alongY.y - origin.y)
    return toScreen(radiusHandlePoint(k, radii[k], hx, hy, width, height))
  })
}

/** The affine transform [a, b, c, d, e, f] taking the source triangle onto the destination; null when flat. */
export function triangleAffine(src: readonly Point[], dst: readonly Point[]): number[] | null {
  const [s0, s1, s2] = src
  const [d0, d1, d2] = dst
  const det = (s1.x - s0.x) * (s2.y - s0.y) - (s2.x - s0.x) * (s1.y - s0.y)
  if (Math.abs(det) < 1e-9) return null
  const ux = s1.x - s0.x
  const uy = s1.y - s0.y
  const vx = s2.x - s0.x
  const vy = s2.y - s0.y
  const a = ((d1.x - d0.x) * vy - (d2.x - d0.x) * uy) / det
  const c = ((d2.x - d0.x) * ux - (d1.x - d0.x) * vx) / det
  const b = ((d1.y - d0.y) * vy - (d2.y - d0.y) * uy) / det
  const d = ((d2.y - d0.y) * ux - (d1.y - d0.y) * vx) / det
  return [a, b, c, d, d0.x - a * s0.x - c * s0.y, d0.y - b * s0.x - d * s0.y]
}

export interface WarpTriangle {
  /** Source points in element units (the unwarped element). */
  src: [Point, Point, Point]
  /** Destination points in element units (on the quad). */
  dst: [Point, Point, Point]
  /** The destination grown outwards on every side, so that neighbouring triangles overlap without seams. */
  clip: [Point, Point, Point]
}

/** How far a grown triangle's corner may move, in multiples of how far its edges move. */
export const GROWN_CORNER_REACH = 4

/**
 * The triangle with every edge moved outwards by `grow`: scaled about its incentre, each vertex moving at
 * most four times `grow` (a sharp corner would otherwise reach far). Neighbouring triangles then overlap
 * across every shared edge, cell edges included, so the anti-aliased fringes of their clips never leave a
 * seam between them.
 */
export function grownTriangle(tri: readonly [Point, Point, Point], grow: number): [Point, Point, Point] {
  const [a, b, c] = tri
  const la = Math.hypot(b.x - c.x, b.y - c.y)
  const lb = Math.hypot(c.x - a.x, c.y - a.y)
  const lc = Math.hypot(a.x - b.x, a.y - b.y)
  const perimeter = la + lb + lc
  const area = Math.abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2
  if (!(grow > 0) || !(perimeter > 0) || !(area > 1e-12)) return [a, b, c]
  const centre = { x: (la * a.x + lb * b.x + lc * c.x) / perimeter, y: (la * a.y + lb * b.y + lc * c.y) / perimeter }
  const inradius = (2 * area) / perimeter
  const factor = (inradius + grow) / inradius
  return tri.map((p) => {
    const dx = p.x - centre.x
    const dy = p.y - centre.y
    const length = Math.hypot(dx, dy)
    const f = Math.min(factor, 1 + (GROWN_CORNER_REACH * grow) / (length || 1))
    return { x: centre.x + dx * f, y: centre.y + dy * f }
  }) as [Point, Point, Point]
}

/**
 * The triangles that draw the warp: n x n cells between u0 and u1 (and v0 and v1), two triangles each.
 * A padded surface (strokes and shadows outside the box) uses u0 < 0 and u1 > 1: the bilinear map
 * extends past the quad's edges. `grow` (element units) is how far each clip reaches past its triangle:
 * a fraction of a screen pixel, so the cells overlap where they meet.
 */
export function warpTriangles(
  corners: Corners,
  width: number,
  height: number,
  n: number,
  range: { u0: number; u1: number; v0: number; v1: number } = { u0: 0, u1: 1, v0: 0, v1: 1 },
  grow = 0.5,
): WarpTriangle[] {
  const out: WarpTriangle[] = []
  const du = (range.u1 - range.u0) / n
  const dv = (range.v1 - range.v0) / n
  for (let j = 0; j < n; j++) {
    for (let i = 0; i < n; i++) {
      const us = [range.u0 + i * du, range.u0 + (i + 1) * du]
      const vs = [range.v0 + j * dv, range.v0 + (j + 1) * dv]
      const uv: [number, number][] = [
        [us[0], vs[0]],
        [us[1], vs[0]],
        [us[1], vs[1]],
        [us[0], vs[1]],
      ]
      const src = uv.map(([u, v]) => ({ x: u * width, y: v * height }))
      const dst = uv.map(([u, v]) => bilinear(corners, u, v))
      for (const order of [
        [0, 1, 2],
        [0, 2, 3],
      ] as const) {
        const tri = order.map((k) => dst[k]) as [Point, Point, Point]
        out.push({ src: order.map((k) => src[k]) as [Point, Point, Point], dst: tri, clip: grownTriangle(tri, grow) })
      }
    }
  }
  return out
}

/** The pixel ratio of the warp's surface: the view's scale within 0.25..3, lowered when the surface would be huge. */
export function surfaceRatio(width: number, height: number, scale: number): number {
  let ratio = clamp(Number.isFinite(scale) ? scale : 1, 0.25, 3)
  const area = Math.max(width, 1) * Math.max(height, 1)
  if (area * ratio * ratio > MAX_SURFACE_PIXELS) ratio = Math.sqrt(MAX_SURFACE_PIXELS / area)
  return ratio
}

function inQuad(corners: readonly Point[], p: Point): boolean {
  let inside = false
  for (let i = 0, j = 3; i < 4; j = i++) {
    const a = corners[i]
    const b = corners[j]
    if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside
  }
  return inside
}

function segmentDistance(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x
  const dy = b.y - a.y
  const length = dx * dx + dy * dy
  const t = length ? clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0, 1) : 0
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy))
}

/** A point hits a warped element inside its quad, or within the hit radius of one of its edges. */
export function hitsQuad(corners: Corners, p: Point, radius = 0): boolean {
  if (inQuad(corners, p)) return true
  if (!(radius > 0)) return false
  return [0, 1, 2, 3].some((i) => segmentDistance(p, corners[i], corners[(i + 1) % 4]) <= radius)
}

export interface Box {
  x: number
  y: number
  width: number
  height: number
}

/** The corner that stays while the given corner is dragged, in element units. */
export function oppositeCorner(corner: number, width: number, height: number): Point {
  return { x: corner === 0 || corner === 3 ? width : 0, y: corner === 0 || corner === 1 ? height : 0 }
}

/**
 * The box (element units) after dragging a corner: the dragged corner follows, the fixed one stays. A drag
 * passes the fixed corner as it stood when the drag began: once the box has flipped, the corner opposite
 * the dragged index is the one under the pointer, and holding that one would collapse the box.
 */
export function resizeByCorner(corner: number, p: Point, width: number, height: number, fixed: Point = oppositeCorner(corner, width, height)): Box {
  const ox = fixed.x
  const oy = fixed.y
  let x = Math.min(p.x, ox)
  let y = Math.min(p.y, oy)
  let w = Math.abs(p.x - ox)
  let h = Math.abs(p.y - oy)
  if (w < 1) {
    if (x < ox) x = ox - 1
    w = 1
  }
  if (h < 1) {
    if (y < oy) y = oy - 1
    h = 1
  }
  return { x, y, width: w, height: h }
}

/** The box (element units) after dragging an edge: the opposite edge stays; at least one unit. */
export function resizeByEdge(edge: number, p: Point, width: number, height: number): Box {
  switch (edge) {
    case 0: {
      const y = Math.min(p.y, height - 1)
      return { x: 0, y, width, height: height - y }
    }
    case 1:
      return { x: 0, y: 0, width: Math.max(1, p.x), height }
    case 2:
      return { x: 0, y: 0, width, height: Math.max(1, p.y) }
    default: {
      const x = Math.min(p.x, width - 1)
      return { x, y: 0, width: width - x, height }
    }
  }
}

/** Any corner radius as four non-negative numbers. */
export function fourRadii(radius: unknown): [number, number, number, number] {
  const at = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0)
  if (Array.isArray(radius)) {
    if (radius.length === 0) return [0, 0, 0, 0]
    // Canvas lists of one to three entries repeat as CSS corner radii do.
    const [a, b = a, c = a, d = b] = radius
    return [at(a), at(b), at(c), at(d)]
  }
  const r = at(radius)
  return [r, r, r, r]
}

/** Radii larger than half the smaller side come down to it; a list entry by entry. */
export function fitRadius(radius: unknown, width: number, height: number): unknown {
  const most = Math.max(0, Math.min(width, height) / 2)
  if (typeof radius === 'number') return Math.min(radius, most)
  if (Array.isArray(radius)) return radius.map((r) => (typeof r === 'number' ? Math.min(r, most) : r))
  return radius
}

/** The mean distance of an element point from corner k's two edges. */
export function cornerDistance(corner: number, p: Point, width: number, height: number): number {
  const fromX = corner === 0 || corner === 3 ? p.x : width - p.x
  const fromY = corner === 0 || corner === 1 ? p.y : height - p.y
  return (fromX + fromY) / 2
}

export function dragRadius(distance: number, offset: number, width: number, height: number): number {
  return round1(clamp(distance - offset, 0, Math.max(0, Math.min(width, height) / 2)))
}

/** Where corner k's radius handle sits, in element units: never nearer than 14 screen pixels to the corner. */
export function radiusHandlePoint(
  corner: number,
  radius: number,
  unitX: number,
  unitY: number,
  width: number,
  height: number,
): Point {
  const ix = Math.max(radius, RADIUS_HANDLE_GAP / (unitX || 1))
  const iy = Math.max(radius, RADIUS_HANDLE_GAP / (unitY || 1))
  const x = corner === 0 || corner === 3 ? ix : width - ix
  const y = corner === 0 || corner === 1 ? iy : height - iy
  return { x, y }
}

/**
 * The canvas pixels (whole ones) that points placed by `place` (element units to canvas pixels) cover,
 * two more on every side for the smoothed fringe of their clips, within a view of the given size; null
 * when nothing of them shows in it.
 */
export type Placement = { a: number; b: number; c: number; d: number; e: number; f: number }

/** The smallest upright box around the points placed by `place`, as its edges. */
export function placedEdges(points: readonly Point[], place: Placement): { x0: number; y0: number; x1: number; y1: number } {
  let x0 = Infinity
  let y0 = Infinity
  let x1 = -Infinity
  let y1 = -Infinity
  for (const p of points) {
    const x = place.a * p.x + place.c * p.y + place.e
    const y = place.b * p.x + place.d * p.y + place.f
    x0 = Math.min(x0, x)
    y0 = Math.min(y0, y)
    x1 = Math.max(x1, x)
    y1 = Math.max(y1, y)
  }
  return { x0, y0, x1, y1 }
}

export function layerArea(points: readonly Point[], place: Placement, view: { width: number; height: number }): Box | null {
  const { x0, y0, x1, y1 } = placedEdges(points, place)
  if (![x0, y0, x1, y1].every(Number.isFinite)) return null
  const left = Math.max(0, Math.floor(x0) - 2)
  const top = Math.max(0, Math.floor(y0) - 2)
  const right = Math.min(view.width, Math.ceil(x1) + 2)
  const bottom = Math.min(view.height, Math.ceil(y1) + 2)
  return right > left && bottom > top ? { x: left, y: top, width: right - left, height: bottom - top } : null
}
