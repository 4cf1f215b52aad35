import { describe, expect, it } from 'vitest'
import { rulerStep } from './ruler-step'

describe('rulerStep', () => {
  it.each([
    [1, 50],
    [0.28, 200],
    [0.05, 1000],
    [2, 50],
    [4, 20],
    [16, 5],
    [0.5, 100],
    [0.3, 200],
    [0, 50],
    [Number.NaN, 50],
  ])('at scale %s labels every %s pixels', (scale, step) => {
    expect(rulerStep(scale)).toBe(step)
  })
})
