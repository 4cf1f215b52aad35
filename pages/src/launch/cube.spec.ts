import { describe, expect, it } from 'vitest'
import { angleAt, paintOrder, project } from './cube'

describe('splash cube', () => {
  it('turns once every four seconds', () => {
    expect(angleAt(0)).toBe(0)
    expect(angleAt(1000)).toBeCloseTo(Math.PI / 2)
    expect(angleAt(4000)).toBe(0)
  })

  it('projects without perspective around the window centre', () => {
    const p = project([100, 0, 0], 0, 800, 750)
    expect(p.x).toBe(500)
    expect(p.y).toBeCloseTo(375)
    // The front-top corner at angle 0: y -100, z 100, tilted by -30 degrees.
    const q = project([0, -100, 100], 0, 800, 750)
    expect(q.y).toBeCloseTo(375 - 100 * Math.cos(Math.PI / 6) + 50)
    expect(q.depth).toBeCloseTo(50 + 100 * Math.cos(Math.PI / 6))
  })

  it('paints faces back to front with the top face among them', () => {
    const order = paintOrder(0.3, 800, 750)
    expect(order).toHaveLength(5)
    for (let i = 1; i < order.length; i++) expect(order[i].depth).toBeGreaterThanOrEqual(order[i - 1].depth)
    expect(order.filter((f) => f.face.kind === 'top')).toHaveLength(1)
  })
})
