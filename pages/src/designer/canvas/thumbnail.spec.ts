import { describe, expect, it } from 'vitest'
import { thumbnailRegion, type Bounds } from './thumbnail'

const box = (x: number, y: number, width: number, height: number): Bounds => ({ x, y, width, height })

describe('thumbnailRegion', () => {
  it.each<[string, Bounds[], Bounds | null]>([
    ['one element inside the frame', [box(100, 50, 200, 40)], box(100, 50, 200, 40)],
    ['several elements: their common bounds', [box(100, 50, 200, 40), box(900, 600, 100, 100)], box(100, 50, 900, 650)],
    ['a warp reaching past the right and bottom edges is cut at the frame', [box(1800, 1000, 400, 300)], box(1800, 1000, 120, 80)],
    ['a warp reaching past the left and top edges is cut at the frame', [box(-150, -60, 300, 100)], box(0, 0, 150, 40)],
    ['an element wholly outside the frame gives nothing', [box(2000, 100, 50, 50)], null],
    ['no elements give nothing', [], null],
    ['bounds that are not numbers are left out', [box(Number.NaN, 0, 10, 10), box(10, 10, 20, 20)], box(10, 10, 20, 20)],
  ])('%s', (_, elements, expected) => {
    expect(thumbnailRegion(elements, 1920, 1080)).toEqual(expected)
  })
})
