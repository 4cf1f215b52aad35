// Draws and hit-tests warped elements: the element paints itself into an offscreen surface, which is then
// drawn onto the quad cell by cell. The element's own draw, path, spread and hit routines are set aside
// while it carries a quad and put back when the quad goes.
//
// The exact warp paints through one surface shared by every warped element, so memory stays at one
// surface however many elements are warped. While an element is dragged (a corner, an edge, or the
// element itself) it is drawn as a preview instead: its look cannot change during the drag, so it is
// painted once into a surface of its own at half the resolution and drawn on a coarser grid; the exact
// warp comes back when the drag ends.
import { LeaferCanvas, type ILeaf, type ILeaferCanvas, type IRenderOptions, type IUI } from 'leafer-ui'
import {
  GROWN_CORNER_REACH,
  gridSize,
  hitsQuad,
  isNearIdentity,
  isQuad,
  layerArea,
  placedEdges,
  quadCorners,
  quadOverflow,
  quadSignature,
  previewGrid,
  surfaceRatio,
  triangleAffine,
  warpTriangles,
  type Placement,
  type Point,
  type Quad,
} from '../warp'

type Routine = (...args: never[]) => unknown

interface Ordinary {
  __draw: Routine
  __drawRenderPath: Routine
  __updateRenderSpread: Routine
  __hitFill: Routine
}

interface WarpEntry {
  node: IUI
  ordinary: Ordinary
  /** The preview's own surface while the element is dragged, and what it was painted for. */
  preview: { surface: LeaferCanvas; key: string } | null
  signature: string
  /** Set while the element paints itself into the surface: its own path is wanted then, not the quad. */
  painting: boolean
}

/** One triangle to draw: its clip (element units), its map and the part of the surface it draws. */
interface Piece {
  clip: readonly Point[]
  affine: number[]
  sx: number
  sy: number
  ex: number
  ey: number
}

const HOOKS = ['__draw', '__drawRenderPath', '__updateRenderSpread', '__hitFill'] as const

// Internal fields of the canvas library the warp reads; typed here once.
type Inner = IUI & {
  __layout: { renderChange(): void; strokeSpread?: unknown; renderSpread?: unknown }
  __nowWorld?: { a: number; b: number; c: number; d: number; e: number; f: number }
  __world: { a: number; b: number; c: number; d: number; e: number; f: number }
  __drawAfterFill(canvas: ILeaferCanvas, options: IRenderOptions): void
  __: {
    __drawAfterFill?: boolean
    /** The paints as computed: a colour text, or a list of computed paints. */
    _fill?: unknown
    _stroke?: unknown
    __isTransparentFill?: boolean
    __isTransparentStroke?: boolean
    __useEffect?: boolean
  }
  innerId: number
} & Record<(typeof HOOKS)[number], Routine>

export function nodeQuad(node: ILeaf | IUI): Quad | null {
  const quad = (node as IUI).data?.quad
  return isQuad(quad) ? quad : null
}

const spreadOf = (value: unknown): number =>
  typeof value === 'number' ? value : Array.isArray(value) ? Math.max(0, ...value.filter((n) => typeof n === 'number')) : 0

// How far each triangle's clip reaches past its edges, in device pixels: the anti-aliased fringe of a
// clip is about one pixel wide and reaches half a pixel each way, so each side of a shared edge covers
// the other's fringe wholly, also where a thin triangle keeps its sharp corner from growing (less left faint lines along the edges).
const SEAM_OVERLAP_PX = 2
// The preview paints at this fraction of the exact surface's resolution.
const PREVIEW_RESOLUTION = 0.5

export class WarpRegistry {
  private entries = new Map<number, WarpEntry>()
  /** The surface every exact warp paints through, one after another. */
  private shared: LeaferCanvas | null = null
  private previewing = new Set<number>()
  /** The layer the triangles are drawn into before they reach the canvas. */
  private layer: CanvasRenderingContext2D | null = null

  get size(): number {
    return this.entries.size
  }

  has(node: IUI): boolean {
    return this.entries.has(node.innerId)
  }

  /** Brings the registry in step with the tree: registers new quads, re-renders changed ones, lets go of the rest. */
  refresh(root: IUI): void {
    const seen = this.include(root)
    for (const [id, entry] of this.entries) {
      if (!seen.has(id) || !nodeQuad(entry.node) || entry.node.destroyed) this.release(entry)
    }
  }

  /**
   * Registers and re-renders the quads under root and lets go of none: elements elsewhere stay warped
   * (a copy exported on its own must not unwarp the design on the screen). Answers the ids seen.
   */
  include(root: IUI): Set<number> {
    const seen = new Set<number>()
    const visit = (node: IUI) => {
      const quad = nodeQuad(node)
      if (quad) {
        seen.add(node.innerId)
        this.track(node, quad)
      }
      node.children?.forEach((child) => visit(child as IUI))
    }
    visit(root)
    return seen
  }

  destroy(): void {
    for (const entry of [...this.entries.values()]) this.release(entry)
    this.previewing.clear()
    this.shared?.destroy()
    this.shared = null
    if (this.layer) this.layer.canvas.width = this.layer.canvas.height = 0
    this.layer = null
  }

  /**
   * Draws the given elements as a cheap preview from now on (the ones being dragged), and every other
   * element exactly again: one that leaves the preview is drawn once more with the exact warp.
   */
  setPreview(nodes: readonly IUI[]): void {
    const ids = new Set(nodes.map((node) => node.innerId))
    for (const id of this.previewing) {
      if (ids.has(id)) continue
      this.previewing.delete(id)
      const entry = this.entries.get(id)
      if (!entry) continue
      entry.preview?.surface.destroy()
      entry.preview = null
      if (!entry.node.destroyed) this.repaint(entry.node)
    }
    for (const id of ids) this.previewing.add(id)
  }

  isPreviewing(node: IUI): boolean {
    return this.previewing.has(node.innerId)
  }

  private track(node: IUI, quad: Quad): void {
    let entry = this.entries.get(node.innerId)
    if (!entry) entry = this.register(node)
    this.reachHits(node, quad)
    const signature = quadSignature(node.width ?? 0, node.height ?? 0, quad)
    if (signature === entry.signature) return
    entry.signature = signature
    this.rerender(node, 3)
  }

  /** After a zoom: the hit reach is in screen pixels. */
  reachAll(): void {
    for (const entry of this.entries.values()) {
      const quad = nodeQuad(entry.node)
      if (quad && !entry.node.destroyed) this.reachHits(entry.node, quad)
    }
  }

  /**
   * The picker skips a node when the pointer is outside its box, before asking its hit routine: the
   * node's hit radius (in screen pixels) is widened by how far the quad reaches past the box, and the
   * quad's own test below decides.
   */
  private reachHits(node: IUI, quad: Quad): void {
    const width = node.width ?? 0
    const height = node.height ?? 0
    const world = node.worldTransform
    const scale = Math.max(Math.hypot(world.a, world.b), Math.hypot(world.c, world.d), 1e-6)
    const reach = Math.ceil(quadOverflow(quadCorners(quad, width, height), width, height) * scale)
    const radius = reach > 0 ? reach + 1 : undefined
    if (node.hitRadius !== radius) node.hitRadius = radius
  }

  private repaint(node: IUI): void {
    // The spread is only recomputed when the render is marked changed before the forced update.
    ;(node as Inner).__layout.renderChange()
    node.forceUpdate?.()
  }

  /** Marks the node for a new spread and render; retries while the spread has not caught up with the quad. */
  private rerender(node: IUI, retries: number): void {
    const inner = node as Inner
    this.repaint(node)
    const quad = nodeQuad(node)
    if (!quad || retries <= 0) return
    const overflow = quadOverflow(quadCorners(quad, node.width ?? 0, node.height ?? 0), node.width ?? 0, node.height ?? 0)
    requestAnimationFrame(() => {
      if (node.destroyed || !this.has(node)) return
      if (spreadOf(inner.__layout.renderSpread) < overflow) this.rerender(node, retries - 1)
    })
  }

  private register(node: IUI): WarpEntry {
    const inner = node as Inner
    const ordinary = Object.fromEntries(HOOKS.map((hook) => [hook, inner[hook]])) as unknown as Ordinary
    const entry: WarpEntry = { node, ordinary, preview: null, signature: '', painting: false }
    this.entries.set(node.innerId, entry)
    const self = inner as unknown as Record<string, Routine>
    self.__draw = ((canvas: ILeaferCanvas, options: IRenderOptions, origin?: ILeaferCanvas) =>
      this.draw(entry, canvas, options, origin)) as Routine
    self.__drawRenderPath = ((canvas: ILeaferCanvas) => {
      const quad = nodeQuad(node)
      if (entry.painting || !quad) return (ordinary.__drawRenderPath as (c: ILeaferCanvas) => void).call(node, canvas)
      const corners = quadCorners(quad, node.width ?? 0, node.height ?? 0)
      const path = canvas as unknown as CanvasPath & { beginPath(): void }
      path.beginPath()
      path.moveTo(corners[0].x, corners[0].y)
      for (let i = 1; i < 4; i++) path.lineTo(corners[i].x, corners[i].y)
      path.closePath()
    }) as Routine
    self.__updateRenderSpread = (() => {
      const spread = (ordinary.__updateRenderSpread as () => unknown).call(node)
      const quad = nodeQuad(node)
      if (!quad) return spread
      const width = node.width ?? 0
      const height = node.height ?? 0
      // Strokes and shadows reach past the box before the warp moves them: keep both reaches.
      const base = Math.max(spreadOf(spread), spreadOf(inner.__layout.strokeSpread), 0)
      return base + quadOverflow(quadCorners(quad, width, height), width, height)
    }) as Routine
    self.__hitFill = ((point: { x: number; y: number; radiusX?: number; radiusY?: number }) => {
      const quad = nodeQuad(node)
      if (!quad) return (ordinary.__hitFill as (p: unknown) => boolean).call(node, point)
      // The radius here is the widened hit radius set for the picker (reachHits): the quad is tested exactly.
      const radius = node.hitRadius ? 0 : Math.max(point.radiusX ?? 0, point.radiusY ?? 0)
      return hitsQuad(quadCorners(quad, node.width ?? 0, node.height ?? 0), point, radius)
    }) as Routine
    return entry
  }

  private release(entry: WarpEntry): void {
    const node = entry.node as unknown as Record<string, unknown>
    // The routines were set on the node itself; removing them uncovers its class's own again.
    for (const hook of HOOKS) delete node[hook]
    if (!entry.node.destroyed && entry.node.hitRadius) entry.node.hitRadius = undefined
    entry.preview?.surface.destroy()
    entry.preview = null
    this.previewing.delete(entry.node.innerId)
    this.entries.delete(entry.node.innerId)
    if (!entry.node.destroyed) {
      ;(entry.node as Inner).__layout.renderChange()
      entry.node.forceUpdate()
    }
  }

  private draw(entry: WarpEntry, canvas: ILeaferCanvas, options: IRenderOptions, origin?: ILeaferCanvas): void {
    const node = entry.node as Inner
    const ordinaryDraw = entry.ordinary.__draw as (c: ILeaferCanvas, o: IRenderOptions, g?: ILeaferCanvas) => void
    const quad = nodeQuad(node)
    const width = node.width ?? 0
    const height = node.height ?? 0
    if (!quad || !(width > 0) || !(height > 0) || isNearIdentity(quad)) return ordinaryDraw.call(node, canvas, options, origin)

    const world = node.__nowWorld ?? node.__world
    const scale = world ? Math.hypot(world.a, world.b) || 1 : 1
    const pad = Math.ceil(
      Math.max(spreadOf((entry.ordinary.__updateRenderSpread as () => unknown).call(node)), spreadOf(node.__layout.strokeSpread), 0),
    )
    const fullWidth = width + 2 * pad
    const fullHeight = height + 2 * pad
    const exactRatio = surfaceRatio(fullWidth, fullHeight, scale)
    const preview = this.previewing.has(node.innerId) && !options.exporting
    const self = node as unknown as Record<string, unknown>
    const hasAfterFill = !!node.__.__drawAfterFill

    // Paint the element as it is, without content drawn after its fill (a box's children stay unwarped).
    // The surface is reused from one draw to the next. The library's clear() clears under the context's
    // transform as it stands, and a paint leaves the element's scale and shift there: a second paint then
    // cleared only part of the surface, and the last paint stayed under the new one (a translucent element
    // came out more opaque with every redraw, such as the one a resize brings). So the surface is cleared
    // with no transform, and the paint's own transform and state are put back once it is done.
    const paint = (surface: ILeaferCanvas) => {
      surface.resetTransform()
      surface.clear()
      surface.save()
      surface.setWorld({ a: 1, b: 0, c: 0, d: 1, e: pad, f: pad })
      entry.painting = true
      if (hasAfterFill) self.__drawAfterFill = () => undefined
      try {
        ordinaryDraw.call(node, surface, options)
      } finally {
        entry.painting = false
        if (hasAfterFill) delete self.__drawAfterFill
        surface.restore()
      }
    }

    let surface: LeaferCanvas
    let ratio: number
    const corners = quadCorners(quad, width, height)
    let n = gridSize(corners, scale)
    if (preview) {
      ratio = Math.max(0.05, exactRatio * PREVIEW_RESOLUTION)
      // A resize during the drag changes the look; a move, a warp or a rotation does not.
      const key = `${fullWidth}x${fullHeight}@${ratio.toFixed(3)}`
      if (!entry.preview || entry.preview.key !== key) {
        entry.preview?.surface.destroy()
        entry.preview = { surface: new LeaferCanvas({ width: fullWidth, height: fullHeight, pixelRatio: ratio }), key }
        paint(entry.preview.surface)
      }
      surface = entry.preview.surface
      n = previewGrid(n)
    } else {
      surface = this.sharedSurface(fullWidth, fullHeight, exactRatio)
      ratio = surface.pixelRatio
      paint(surface)
    }

    const device = scale * (canvas.pixelRatio || 1)
    const range = { u0: -pad / width, u1: 1 + pad / width, v0: -pad / height, v1: 1 + pad / height }
    const ctx = canvas.context as CanvasRenderingContext2D
    // The surface may be larger than this element (it is shared): only its own part is ever drawn.
    const pixelsWide = Math.min(surface.view.width, Math.ceil(fullWidth * ratio))
    const pixelsHigh = Math.min(surface.view.height, Math.ceil(fullHeight * ratio))
    const bounds = options.bounds
    // Neighbouring clips overlap (see below), so the strips between triangles are covered twice: drawn
    // over one another on the canvas, a translucent pixel there would come out more opaque, a darker
    // line along the edges. A translucent element goes through a layer instead; an opaque one, where a
    // second cover changes nothing, is drawn straight onto the canvas, as that costs less.
    const layered = ctx.globalAlpha < 1 || !paintsOpaque(node)
    const pieces: Piece[] = []
    for (const triangle of warpTriangles(corners, width, height, n, range, SEAM_OVERLAP_PX / device)) {
      // A partial render (another element moved nearby) redraws only what lies in its bounds.
      if (bounds && world && !overlaps(triangle.clip, world, bounds)) continue
      const affine = triangleAffine(triangle.src, triangle.dst)
      if (!affine) continue
      const xs = triangle.src.map((p) => (p.x + pad) * ratio)
      const ys = triangle.src.map((p) => (p.y + pad) * ratio)
      // The part of the surface drawn reaches past the grown clip and its smoothed fringe, by what they
      // span in surface pixels where the warp shrinks the most: the drawn part's own smoothed edge must lie
      // outside the clip, or it shows inside the element as a fainter line. In the layer no part of the
      // clip may go undrawn either, as the clip erases what it covers there: the part drawn then reaches
      // as far as the clip's corners do.
      const reach = layered ? GROWN_CORNER_REACH * SEAM_OVERLAP_PX + 2 : SEAM_OVERLAP_PX + 2
      const margin = sourceMargin(affine, reach / device, ratio)
      const sx = Math.max(0, Math.floor(Math.min(...xs)) - margin)
      const sy = Math.max(0, Math.floor(Math.min(...ys)) - margin)
      const ex = Math.min(pixelsWide, Math.ceil(Math.max(...xs)) + margin)
      const ey = Math.min(pixelsHigh, Math.ceil(Math.max(...ys)) + margin)
      if (ex <= sx || ey <= sy) continue
      pieces.push({ clip: triangle.clip, affine, sx, sy, ex, ey })
    }
    const view = surface.view as HTMLCanvasElement
    const drawPiece = (target: CanvasRenderingContext2D, piece: Piece) => {
      const [a, b, c, d, e, f] = piece.affine
      target.transform(a, b, c, d, e, f)
      target.transform(1 / ratio, 0, 0, 1 / ratio, -pad, -pad)
      const { sx, sy, ex, ey } = piece
      target.drawImage(view, sx, sy, ex - sx, ey - sy, sx, sy, ex - sx, ey - sy)
    }
    const clipTo = (target: CanvasRenderingContext2D, clip: readonly Point[]) => {
      target.beginPath()
      target.moveTo(clip[0].x, clip[0].y)
      target.lineTo(clip[1].x, clip[1].y)
      target.lineTo(clip[2].x, clip[2].y)
      target.closePath()
      target.clip()
    }

    if (!layered) {
      for (const piece of pieces) {
        ctx.save()
        clipTo(ctx, piece.clip)
        drawPiece(ctx, piece)
        ctx.restore()
      }
    } else if (pieces.length > 0) {
      // Each triangle replaces what its clip covers in the layer, in two steps: what the clip covers is
      // erased by its coverage, then the surface is added by the same coverage, so that a pixel the clip
      // covers by c ends as c x new + (1 - c) x old: the same where both are the same. ('copy' would not
      // do: it weighs the new by c twice, and a pixel on a clip's smoothed edge comes out lighter.) The
      // layer is then laid onto the canvas once, with the element's opacity and blending as the canvas
      // holds them.
      const place = ctx.getTransform()
      const canvasSize = { width: ctx.canvas.width, height: ctx.canvas.height }
      const area = layerArea(pieces.flatMap((piece) => piece.clip), place, canvasSize)
      if (area) {
        const layer = this.layerContext(area.width, area.height)
        layer.setTransform(1, 0, 0, 1, 0, 0)
        layer.clearRect(0, 0, area.width, area.height)
        layer.imageSmoothingEnabled = ctx.imageSmoothingEnabled
        layer.imageSmoothingQuality = ctx.imageSmoothingQuality
        layer.fillStyle = '#000'
        const toLayer = () => {
          layer.setTransform(1, 0, 0, 1, -area.x, -area.y)
          layer.transform(place.a, place.b, place.c, place.d, place.e, place.f)
        }
        for (const piece of pieces) {
          const covered = layerArea(piece.clip, place, canvasSize)
          if (!covered) continue
          layer.save()
          toLayer()
          clipTo(layer, piece.clip)
          layer.setTransform(1, 0, 0, 1, 0, 0)
          layer.globalCompositeOperation = 'destination-out'
          layer.fillRect(covered.x - area.x, covered.y - area.y, covered.width, covered.height)
          layer.globalCompositeOperation = 'lighter'
          toLayer()
          drawPiece(layer, piece)
          layer.restore()
        }
        ctx.save()
        ctx.setTransform(1, 0, 0, 1, 0, 0)
        ctx.drawImage(layer.canvas, 0, 0, area.width, area.height, area.x, area.y, area.width, area.height)
        ctx.restore()
      }
    }

    if (hasAfterFill) {
      ctx.save()
      if (self.__drawRenderPath) (self.__drawRenderPath as (c: ILeaferCanvas) => void)(canvas)
      ctx.clip()
      node.__drawAfterFill(canvas, options)
      ctx.restore()
    }
  }

  /**
   * The layer every warp draws its triangles into, at least the given size in canvas pixels. Like the
   * shared surface it only grows, so that a drag's frames do not allocate; nothing in it is kept.
   */
  private layerContext(width: number, height: number): CanvasRenderingContext2D {
    let layer = this.layer
    if (!layer) {
      const canvas = document.createElement('canvas')
      const context = canvas.getContext('2d')
      if (!context) throw new Error('no 2d context for the warp layer')
      layer = this.layer = context
    }
    const canvas = layer.canvas
    if (canvas.width < width || canvas.height < height) {
      // A resize clears the canvas and resets its context's state.
      canvas.width = Math.max(canvas.width, width)
      canvas.height = Math.max(canvas.height, height)
    }
    return layer
  }

  /**
   * The shared surface at the element's ratio, at least the element's size. Its canvas only grows while
   * the ratio stays (a smaller element uses its top-left part), so elements of different sizes drawn one
   * after another do not reallocate it; nothing in it is kept between draws.
   */
  private sharedSurface(width: number, height: number, ratio: number): LeaferCanvas {
    const current = this.shared
    if (!current) {
      this.shared = new LeaferCanvas({ width, height, pixelRatio: ratio })
      return this.shared
    }
    if (Math.abs(current.pixelRatio - ratio) > 0.01) {
      current.resize({ width, height, pixelRatio: ratio }, false)
    } else if (current.width < width || current.height < height) {
      current.resize({ width: Math.max(width, current.width), height: Math.max(height, current.height), pixelRatio: current.pixelRatio }, false)
    }
    return current
  }
}

/**
 * How many surface pixels a reach of `reach` element units on the canvas spans in the surface, where the
 * triangle's map (surface element units to canvas element units) shrinks the most; at least 2, at most 64.
 */
export function sourceMargin(affine: readonly number[], reach: number, ratio: number): number {
  const [a, b, c, d] = affine
  const sum = a * a + b * b + c * c + d * d
  const det = a * d - b * c
  const smallest = Math.sqrt(Math.max(0, (sum - Math.sqrt(Math.max(0, sum * sum - 4 * det * det))) / 2))
  if (!(smallest > 1e-6) || !Number.isFinite(reach)) return 64
  return Math.min(64, Math.max(2, Math.ceil((reach / smallest) * ratio) + 1))
}

type LeafPaint = { isTransparent?: boolean; originPaint?: { opacity?: unknown } }

/** Whether the paints (a colour text, or the computed list) leave no pixel translucent. */
function paintOpaque(paint: unknown, transparent: boolean | undefined): boolean {
  if (paint === undefined || paint === null || paint === '') return true
  if (typeof paint === 'string') return !transparent
  if (!Array.isArray(paint)) return false
  return paint.every((item: LeafPaint | null) => {
    const opacity = item?.originPaint?.opacity
    return !!item && !item.isTransparent && (opacity === undefined || opacity === 1)
  })
}

/**
 * Whether the element paints only opaque pixels, apart from its smoothed outline, as far as its paints
 * tell without reading a pixel: opaque colours and gradients, and pictures in formats without alpha
 * (the canvas library marks the rest as transparent). Effects such as shadows are translucent.
 */
function paintsOpaque(node: IUI): boolean {
  const data = (node as Inner).__
  if (data.__useEffect) return false
  return paintOpaque(data._fill, data.__isTransparentFill) && paintOpaque(data._stroke, data.__isTransparentStroke)
}

/** Whether a triangle in element units, placed by the world transform, reaches into the render bounds. */
function overlaps(
  tri: readonly { x: number; y: number }[],
  world: Placement,
  bounds: { x: number; y: number; width: number; height: number },
): boolean {
  const { x0, y0, x1, y1 } = placedEdges(tri, world)
  return x1 >= bounds.x - 1 && y1 >= bounds.y - 1 && x0 <= bounds.x + bounds.width + 1 && y0 <= bounds.y + bounds.height + 1
}
