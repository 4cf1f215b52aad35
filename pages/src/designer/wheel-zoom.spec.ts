import { describe, expect, it } from 'vitest'
import { wheelZoomScale } from './wheel-zoom'

describe('the zoom of one wheel event', () => {
  it.each([
    // [what, deltaY, deltaX, lowest, highest]
    ['a notch away from the user here zooms in by a step', -60, 0, 1.1, 1.25],
    ['a notch towards the user here zooms out by a step', 60, 0, 1 / 1.25, 1 / 1.1],
    ['a notch on Windows zooms in by a step', -100, 0, 1.1, 1.25],
    ['a touchpad\'s small delta zooms a little', -4, 0, 1.001, 1.02],
    ['a horizontal-only delta zooms as the vertical one does', 0, -60, 1.1, 1.25],
    ['a merged burst zooms at most twofold', -5000, 0, 2, 2],
    ['a merged burst zooms out at most by half', 5000, 0, 0.5, 0.5],
  ])('%s', (_what, deltaY, deltaX, lowest, highest) => {
    const scale = wheelZoomScale(deltaY, deltaX)
    expect(scale).toBeGreaterThanOrEqual(lowest)
    expect(scale).toBeLessThanOrEqual(highest)
  })

  it.each([0, Number.NaN, Number.POSITIVE_INFINITY])('a delta of %s leaves the scale alone', (delta) => {
    expect(wheelZoomScale(delta)).toBe(1)
  })

  it('a notch in and a notch out give back the scale', () => {
    expect(wheelZoomScale(-60) * wheelZoomScale(60)).toBeCloseTo(1, 12)
  })
})
