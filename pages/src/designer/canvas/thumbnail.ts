// The thumbnail shows what the canvas shows: the design's elements as the frame clips them. A warp or a
// shadow that reaches past the frame is cut off there, as it is on the canvas.

export interface Bounds {
  x: number
  y: number
  width: number
  height: number
}

/** The part of the frame (width x height at 0, 0) that the elements' bounds cover; null when none. */
export function thumbnailRegion(elements: readonly Bounds[], width: number, height: number): Bounds | null {
  const finite = elements.filter((b) => [b.x, b.y, b.width, b.height].every(Number.isFinite))
  if (!finite.length) return null
  const left = Math.max(0, Math.min(...finite.map((b) => b.x)))
  const top = Math.max(0, Math.min(...finite.map((b) => b.y)))
  const right = Math.min(width, Math.max(...finite.map((b) => b.x + b.width)))
  const bottom = Math.min(height, Math.max(...finite.map((b) => b.y + b.height)))
  if (!(right > left && bottom > top)) return null
  return { x: left, y: top, width: right - left, height: bottom - top }
}
