// The splash cube: five faces of a cube turning about the vertical axis, tilted towards the viewer and
// projected without perspective, painted back to front.

export const HALF_EDGE = 100
export const TURN_MS = 4000
const TILT = (-30 * Math.PI) / 180

export type Point3 = [number, number, number]
export interface Projected {
  x: number
  y: number
  depth: number
}

export interface Face {
  kind: 'top' | 'side'
  corners: Point3[]
}

const h = HALF_EDGE
export const FACES: Face[] = [
  { kind: 'side', corners: [[-h, -h, h], [h, -h, h], [h, h, h], [-h, h, h]] },
  { kind: 'side', corners: [[h, -h, h], [h, -h, -h], [h, h, -h], [h, h, h]] },
  { kind: 'side', corners: [[h, -h, -h], [-h, -h, -h], [-h, h, -h], [h, h, -h]] },
  { kind: 'side', corners: [[-h, -h, -h], [-h, -h, h], [-h, h, h], [-h, h, -h]] },
  { kind: 'top', corners: [[-h, -h, -h], [h, -h, -h], [h, -h, h], [-h, -h, h]] },
]

export function angleAt(elapsedMs: number): number {
  return ((((elapsedMs % TURN_MS) + TURN_MS) % TURN_MS) / TURN_MS) * 2 * Math.PI
}

export function project([x, y, z]: Point3, angle: number, width: number, height: number): Projected {
  const xr = x * Math.cos(angle) + z * Math.sin(angle)
  const zr = -x * Math.sin(angle) + z * Math.cos(angle)
  return {
    x: width / 2 + xr,
    y: height / 2 + y * Math.cos(TILT) - zr * Math.sin(TILT),
    depth: y * Math.sin(TILT) + zr * Math.cos(TILT),
  }
}

export interface PlacedFace {
  face: Face
  points: Projected[]
  depth: number
}

// Faces in increasing order of their mean corner depth: the order in which they are painted.
export function paintOrder(angle: number, width: number, height: number): PlacedFace[] {
  return FACES.map((face) => {
    const points = face.corners.map((c) => project(c, angle, width, height))
    const depth = points.reduce((sum, p) => sum + p.depth, 0) / points.length
    return { face, points, depth }
  }).sort((a, b) => a.depth - b.depth)
}

const TITLE_FONT = '"优设标题黑", sans-serif'

export function drawCube(ctx: CanvasRenderingContext2D, angle: number, width: number, height: number, ratio: number) {
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0)
  ctx.clearRect(0, 0, width, height)
  ctx.lineWidth = 1.5
  ctx.lineJoin = 'round'
  for (const { face, points } of paintOrder(angle, width, height)) {
    const [p0, p1, , p3] = points
    let paint: string | CanvasGradient = '#222'
    if (face.kind === 'side') {
      const gradient = ctx.createLinearGradient(p0.x, p0.y, p3.x, p3.y)
      gradient.addColorStop(0, '#151515')
      gradient.addColorStop(1, '#3d3ae8')
      paint = gradient
    }
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0)
    ctx.beginPath()
    points.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)))
    ctx.closePath()
    ctx.fillStyle = paint
    ctx.strokeStyle = paint
    ctx.fill()
    ctx.stroke()

    // Text lies in the face's plane: a 200 x 200 square mapped onto the face.
    const size = 2 * HALF_EDGE
    const ux = (p1.x - p0.x) / size
    const uy = (p1.y - p0.y) / size
    const vx = (p3.x - p0.x) / size
    const vy = (p3.y - p0.y) / size
    ctx.setTransform(ratio * ux, ratio * uy, ratio * vx, ratio * vy, ratio * p0.x, ratio * p0.y)
    ctx.fillStyle = '#fff'
    ctx.textAlign = 'center'
    ctx.textBaseline = 'middle'
    ctx.font = `bold 40px ${TITLE_FONT}`
    ctx.fillText('VELKO', 100, face.kind === 'top' ? 100 : 84)
    if (face.kind === 'side') {
      ctx.font = `bold 30px ${TITLE_FONT}`
      ctx.fillText('Velko Sports', 100, 124)
    }
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0)
}
