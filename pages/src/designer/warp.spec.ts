import { describe, expect, it } from 'vitest'
import {
  IDENTITY_QUAD,
  bilinear,
  dragCorner,
  dragEdge,
  dragRadius,
  fitRadius,
  fourRadii,
  gridSize,
  hitsQuad,
  inverseBilinear,
  isNearIdentity,
  isQuad,
  isQuadCapable,
  isStrictlyConvex,
  layerArea,
  quadCorners,
  cornerDistance,
  quadOverflow,
  quadToElement,
  quadToScreen,
  radiusHandlePoint,
  radiusHandlesOnScreen,
  resizeByCorner,
  resizeByEdge,
  surfaceRatio,
  triangleAffine,
  warpTriangles,
  type Corners,
  type Point,
} from './warp'

const identity = () => IDENTITY_QUAD.slice()

describe('the quad', () => {
  it.each([
    [[0, 0, 1, 0, 1, 1, 0, 1], true],
    [[0, 0, 1, 0, 1, 1, 0], false],
    [[0, 0, 1, 0, 1, 1, 0, NaN], false],
    [[0, 0, 1, 0, 1, 1, 0, '1'], false],
    ['0,0,1,0,1,1,0,1', false],
  ])('%j counts as a quad: %s', (value, expected) => {
    expect(isQuad(value)).toBe(expected)
  })

  it.each([
    ['Rect', {}, true],
    ['Box', undefined, true],
    ['Image', {}, true],
    ['Image', { matType: 'svg' }, false],
    ['Text', {}, false],
    ['Ellipse', {}, false],
  ])('%s with data %j can be warped: %s', (tag, data, expected) => {
    expect(isQuadCapable(tag, data)).toBe(expected)
  })

  it('counts a quad within 0.01 of the identity as the identity', () => {
    expect(isNearIdentity([0.01, -0.01, 1, 0, 1.005, 1, 0, 1])).toBe(true)
    expect(isNearIdentity([0.011, 0, 1, 0, 1, 1, 0, 1])).toBe(false)
  })
})

describe('the grid size', () => {
  const square = quadCorners(identity(), 100, 100)
  it.each([
    ['a parallelogram needs one cell', quadCorners([0.2, 0, 1.2, 0, 1, 1, 0, 1], 100, 100), 1, 1],
    ['a rectangle needs one cell', square, 3, 1],
    // d = |p0 - p1 - p3 + p2| = 30 (one corner moved 30 units): sqrt(30 / 0.75) = 6.32
    ['a bent quad at scale 1', quadCorners([0, 0, 1, 0, 1.3, 1, 0, 1], 100, 100), 1, 7],
    ['the same at a tiny scale stays at least one', quadCorners([0, 0, 1, 0, 1.3, 1, 0, 1], 100, 100), 0, 1],
    ['a wild quad on a large view is capped at 12', quadCorners([0, 0, 1, 0, 6, 6, 0, 1], 1920, 1080), 3, 12],
  ])('%s', (_, corners, scale, expected) => {
    expect(gridSize(corners as Corners, scale as number)).toBe(expected)
  })
})

describe('corner drags', () => {
  it('moves a corner to the pointer as fractions at four decimals', () => {
    expect(dragCorner(identity(), 2, { x: 123.456789, y: 50 }, 100, 40)).toEqual([0, 0, 1, 0, 1.2346, 1.25, 0, 1])
  })

  it.each([
    ['the bottom-right corner far right and down', 2, { x: 10000, y: 10000 }, [6, 6]],
    ['the top-left corner far left and up', 0, { x: -10000, y: -10000 }, [-5, -5]],
  ])('stops at -5..6 times the size: %s', (_, corner, point, expected) => {
    const quad = dragCorner(identity(), corner, point, 100, 100)
    expect(quad?.slice(corner * 2, corner * 2 + 2)).toEqual(expected)
  })

  it('ignores a step that folds the quad (top-left past top-right)', () => {
    expect(dragCorner(identity(), 0, { x: 150, y: 0 }, 100, 100)).toBeNull()
  })

  it('takes a zero width or height as 1', () => {
    expect(dragCorner(identity(), 1, { x: 2, y: 0 }, 0, 100)).toEqual([0, 0, 2, 0, 1, 1, 0, 1])
  })

  it('moves both corners of an edge by the pointer movement, clamped like corners', () => {
    expect(dragEdge(identity(), 1, 50, 10, 100, 100)).toEqual([0, 0, 1.5, 0.1, 1.5, 1.1, 0, 1])
    expect(dragEdge(identity(), 2, 0, 1e6, 100, 100)).toEqual([0, 0, 1, 0, 1, 6, 0, 6])
    expect(dragEdge(identity(), 0, 0, 100, 100, 100)).toBeNull()
  })
})

describe('convexity', () => {
  it.each([
    ['a square', [0, 0, 1, 0, 1, 1, 0, 1], true],
    ['a square drawn the other way round', [0, 0, 0, 1, 1, 1, 1, 0], true],
    ['a bow tie', [0, 0, 1, 1, 1, 0, 0, 1], false],
    ['a dent', [0, 0, 1, 0, 0.3, 0.3, 0, 1], false],
    ['three corners on a line', [0, 0, 0.5, 0, 1, 0, 0, 1], false],
  ])('%s is strictly convex: %s', (_, quad, expected) => {
    const points = [0, 1, 2, 3].map((i) => ({ x: quad[i * 2], y: quad[i * 2 + 1] }))
    expect(isStrictlyConvex(points)).toBe(expected)
  })
})

describe('the bilinear map and its inverse', () => {
  const corners = quadCorners([0.1, -0.2, 1.3, 0.1, 0.9, 1.4, -0.2, 0.8], 200, 100)

  it.each([
    [0.5, 0.5],
    [0, 0],
    [1, 1],
    [0.25, 0.8],
    [0.9, 0.1],
  ])('takes B(%d, %d) back to its u, v', (u, v) => {
    const back = inverseBilinear(corners, bilinear(corners, u, v))
    expect(back.u).toBeCloseTo(u, 6)
    expect(back.v).toBeCloseTo(v, 6)
  })

  it('solves a rectangle in closed form', () => {
    const rect = quadCorners(identity(), 40, 20)
    expect(inverseBilinear(rect, { x: 10, y: 15 })).toEqual({ u: 0.25, v: 0.75 })
  })

  it('stops early on a degenerate quad without producing NaN', () => {
    const flat = quadCorners([0, 0, 0, 0, 0, 0, 0, 0], 10, 10)
    expect(inverseBilinear(flat, { x: 3, y: 3 })).toEqual({ u: 0.5, v: 0.5 })
  })
})

describe('drawing triangles', () => {
  it('maps each source triangle onto its destination', () => {
    const corners = quadCorners([0, 0, 1, 0.2, 1.1, 1, -0.1, 0.9], 100, 50)
    const triangles = warpTriangles(corners, 100, 50, 3)
    expect(triangles).toHaveLength(18)
    for (const { src, dst } of triangles) {
      const [a, b, c, d, e, f] = triangleAffine(src, dst)!
      src.forEach((s, k) => {
        expect(a * s.x + c * s.y + e).toBeCloseTo(dst[k].x, 9)
        expect(b * s.x + d * s.y + f).toBeCloseTo(dst[k].y, 9)
      })
    }
  })

  // How far a point lies inside a triangle (negative outside): the least distance to one of its edges.
  const depth = (tri: readonly Point[], p: Point) => {
    const turn = Math.sign((tri[1].x - tri[0].x) * (tri[2].y - tri[0].y) - (tri[1].y - tri[0].y) * (tri[2].x - tri[0].x))
    return Math.min(
      ...[0, 1, 2].map((i) => {
        const a = tri[i]
        const b = tri[(i + 1) % 3]
        return (turn * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x))) / Math.hypot(b.x - a.x, b.y - a.y)
      }),
    )
  }

  // Every point of the quad, those on the edges between cells and on the diagonals above all, lies well
  // inside some triangle's clip: an anti-aliased clip edge there would leave a dark seam.
  it.each([
    ['a parallelogram, one cell', [0, 0, 1, 0, 1, 1, 0, 1], 200, 100, 1, 0.5],
    ['a trapezium on a 4 x 4 grid', [0.1, 0, 0.9, 0, 1, 1, 0, 1], 300, 200, 4, 0.5],
    ['a strong warp on the finest grid, a small grow', [0, 0, 1, 0.1, 1.6, 1.5, -0.1, 0.9], 1920, 1080, 12, 0.3],
  ] as const)('overlaps the triangles of %s across every shared edge', (_name, quad, width, height, n, grow) => {
    const corners = quadCorners([...quad], width, height)
    const triangles = warpTriangles(corners, width, height, n, undefined, grow)
    const steps = n * 3
    for (let j = 0; j <= steps; j++) {
      for (let i = 0; i <= steps; i++) {
        const p = bilinear(corners, i / steps, j / steps)
        const best = Math.max(...triangles.map((t) => depth(t.clip, p)))
        expect(best, `point ${i / steps}, ${j / steps}`).toBeGreaterThan(grow * 0.45)
      }
    }
  })

  // The layer a translucent warp is drawn through covers the triangles' clips with their smoothed fringe,
  // and no more than the canvas shows.
  it.each([
    ['inside the view, two pixels more on every side', { a: 2, b: 0, c: 0, d: 2, e: 10, f: 20 }, { x: 8, y: 18, width: 24, height: 14 }],
    ['past the view\'s left and bottom edges, cut there', { a: 2, b: 0, c: 0, d: 2, e: -5, f: 90 }, { x: 0, y: 88, width: 17, height: 12 }],
    ['wholly outside the view', { a: 1, b: 0, c: 0, d: 1, e: 500, f: 0 }, null],
    ['placed by a transform that is not finite', { a: NaN, b: 0, c: 0, d: 1, e: 0, f: 0 }, null],
  ] as const)('the layer area of clips %s', (_name, place, expected) => {
    const clips = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 0, y: 5 }]
    expect(layerArea(clips, place, { width: 200, height: 100 })).toEqual(expected)
  })

  it('refuses a flat source triangle', () => {
    expect(triangleAffine([{ x: 0, y: 0 }, { x: 1, y: 1 }, { x: 2, y: 2 }], [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 1 }])).toBeNull()
  })

  it('lowers the surface ratio of a huge element so its pixels stay within 1920 x 1080 at 3', () => {
    expect(surfaceRatio(100, 100, 10)).toBe(3)
    expect(surfaceRatio(100, 100, 0.01)).toBe(0.25)
    expect(surfaceRatio(3840, 2160, 3)).toBeCloseTo(1.5, 9)
  })
})

describe('overflow and hit tests', () => {
  const corners = quadCorners([0, 0, 1, 0, 2, 1.5, 0, 1], 100, 100)

  it('measures how far the quad reaches outside the box', () => {
    expect(quadOverflow(corners, 100, 100)).toBe(100)
    expect(quadOverflow(quadCorners(identity(), 100, 100), 100, 100)).toBe(0)
  })

  it.each([
    ['inside the box', { x: 50, y: 50 }, 0, true],
    ['inside the quad, outside the box', { x: 150, y: 110 }, 0, true],
    ['outside both', { x: 150, y: 10 }, 0, false],
    ['just outside an edge, within the radius', { x: -3, y: 50 }, 4, true],
    ['just outside an edge, beyond the radius', { x: -5, y: 50 }, 4, false],
  ])('a point %s hits: %s', (_, point, radius, expected) => {
    expect(hitsQuad(corners, point, radius)).toBe(expected)
  })
})

describe('resize drags', () => {
  it.each([
    ['the bottom-right corner', 2, { x: 150, y: 80 }, { x: 0, y: 0, width: 150, height: 80 }],
    ['the top-left corner', 0, { x: 20, y: 10 }, { x: 20, y: 10, width: 80, height: 40 }],
    ['the top-left corner across the opposite one (flips)', 0, { x: 130, y: 70 }, { x: 100, y: 50, width: 30, height: 20 }],
    ['a corner onto the opposite one (at least 1 x 1)', 2, { x: 0, y: 0 }, { x: 0, y: 0, width: 1, height: 1 }],
  ])('%s', (_, corner, point, expected) => {
    expect(resizeByCorner(corner, point, 100, 50)).toEqual(expected)
  })

  // A drag as the canvas runs it: each step sees the element as the last step left it, and the fixed corner
  // is where it stood when the drag began (here in the parent's units, the element neither turned nor scaled).
  function dragAcross(corner: number, start: { x: number; y: number; width: number; height: number }, pointer: { x: number; y: number }[]) {
    let el = { ...start }
    const fixed = { x: start.x + (corner === 0 || corner === 3 ? start.width : 0), y: start.y + (corner === 0 || corner === 1 ? start.height : 0) }
    return pointer.map((p) => {
      const box = resizeByCorner(corner, { x: p.x - el.x, y: p.y - el.y }, el.width, el.height, { x: fixed.x - el.x, y: fixed.y - el.y })
      el = { x: el.x + box.x, y: el.y + box.y, width: box.width, height: box.height }
      return [el.x, el.x + el.width, el.y, el.y + el.height]
    })
  }

  it.each([
    ['the top-left corner across the opposite one, step by step', 0, [150, 250, 260, 270], [[150, 200], [200, 250], [200, 260], [200, 270]]],
    ['the bottom-right corner back across the opposite one and out again', 2, [150, 60, 40, 220], [[100, 150], [60, 100], [40, 100], [100, 220]]],
  ])('%s keeps the fixed corner where it began', (_, corner, xs, spans) => {
    const steps = xs.map((x) => ({ x, y: corner === 0 ? 0 : 100 }))
    expect(dragAcross(corner, { x: 100, y: 50, width: 100, height: 20 }, steps).map(([x0, x1]) => [x0, x1])).toEqual(spans)
  })

  it.each([
    ['top', 0, { x: 0, y: 80 }, { x: 0, y: 49, width: 100, height: 1 }],
    ['right', 1, { x: -20, y: 0 }, { x: 0, y: 0, width: 1, height: 50 }],
    ['bottom', 2, { x: 0, y: 70 }, { x: 0, y: 0, width: 100, height: 70 }],
    ['left', 3, { x: -10, y: 0 }, { x: -10, y: 0, width: 110, height: 50 }],
  ])('the %s edge keeps its opposite edge', (_, edge, point, expected) => {
    expect(resizeByEdge(edge, point, 100, 50)).toEqual(expected)
  })

  it('brings radii above half the smaller side down to it', () => {
    expect(fitRadius(30, 40, 20)).toBe(10)
    expect(fitRadius([30, 4, 12, 0], 40, 20)).toEqual([10, 4, 10, 0])
  })
})

describe('corner-radius handles', () => {
  it('lets a 40 x 20 rectangle take radii from 0 to 10', () => {
    expect(dragRadius(-5, 0, 40, 20)).toBe(0)
    expect(dragRadius(25, 0, 40, 20)).toBe(10)
    expect(dragRadius(6.66, 1, 40, 20)).toBe(5.7)
  })

  it.each([
    [undefined, [0, 0, 0, 0]],
    [6, [6, 6, 6, 6]],
    [[1, 2, 3, 4], [1, 2, 3, 4]],
    [[5], [5, 5, 5, 5]],
    [[-1, 2], [0, 2, 0, 2]],
  ])('expands %j to four radii', (radius, expected) => {
    expect(fourRadii(radius)).toEqual(expected)
  })

  it('keeps a handle at least 14 screen pixels from its corner', () => {
    expect(radiusHandlePoint(0, 0, 2, 2, 100, 50)).toEqual({ x: 7, y: 7 })
    expect(radiusHandlePoint(2, 20, 2, 2, 100, 50)).toEqual({ x: 80, y: 30 })
  })

  // On a warped element the handles are placed through the quad and the pointer is read back through
  // its inverse: a press on a handle must read the handle's own element point, and a drag to where an
  // element point shows must read that point, or a radius jumps on the first move.
  it.each([
    ['a trapezium, zoomed to 0.5 and panned', [0.1, 0, 0.9, 0.05, 1, 1, 0, 0.95], 300, 200, 0.5, [20, 40, 60, 0]],
    ['a strong warp at 1:1', [0, 0, 1, 0.1, 1.6, 1.5, -0.1, 0.9], 400, 240, 1, [10, 0, 30, 5]],
    ['a small element zoomed in', [0.05, 0.1, 1, 0, 0.9, 1, 0, 0.8], 40, 20, 4, [2, 4, 10, 0]],
  ] as const)('reads the handles and drags of %s back through the inverse map', (_name, quad, width, height, zoom, radii) => {
    const screen = quadCorners([...quad], width, height).map((p) => ({ x: 30 + p.x * zoom, y: 50 + p.y * zoom })) as Corners
    const toScreen = (p: Point) => quadToScreen(screen, p, width, height)
    const handles = radiusHandlesOnScreen(toScreen, [...radii], width, height)
    handles.forEach((handle, k) => {
      const p = quadToElement(screen, handle, width, height)
      // The handle sits at least 14 screen pixels in from both edges: at least r along each.
      const distance = cornerDistance(k, p, width, height)
      expect(distance).toBeGreaterThanOrEqual(radii[k] - 1e-6)
      const atRadius = { x: k === 0 || k === 3 ? radii[k] + 3 : width - radii[k] - 3, y: k === 0 || k === 1 ? radii[k] + 3 : height - radii[k] - 3 }
      const back = quadToElement(screen, toScreen(atRadius), width, height)
      expect(back.x).toBeCloseTo(atRadius.x, 6)
      expect(back.y).toBeCloseTo(atRadius.y, 6)
    })
    // A drag that starts on the handle and ends where radius r + 3 shows gives r + 3 (offset from the press).
    const k = 2
    const offset = cornerDistance(k, quadToElement(screen, handles[k], width, height), width, height) - radii[k]
    const target = { x: width - (radii[k] + 3), y: height - (radii[k] + 3) }
    const dragged = dragRadius(cornerDistance(k, quadToElement(screen, toScreen(target), width, height), width, height), offset, width, height)
    const expected = Math.min(radii[k] + 3 - offset, Math.min(width, height) / 2)
    expect(dragged).toBeCloseTo(Math.max(0, Math.round(expected * 10) / 10), 6)
  })
})
