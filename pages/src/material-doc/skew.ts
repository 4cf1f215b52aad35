import { clamp, isFiniteNumber } from './numbers'

/** Skew angles are kept between -SKEW_LIMIT and SKEW_LIMIT degrees: tan grows without bound near 90. */
export const SKEW_LIMIT = 85

/** A document skew angle in degrees to the canvas library's skew value. */
export function skew_to_canvas(angle: unknown): number {
  const limited = clamp(isFiniteNumber(angle) ? angle : 0, -SKEW_LIMIT, SKEW_LIMIT)
  return (Math.tan((limited * Math.PI) / 180) * 180) / Math.PI
}

/** The canvas library's skew value to a document skew angle in degrees. */
export function skew_from_canvas(value: unknown): number {
  const s = isFiniteNumber(value) ? value : 0
  return clamp((Math.atan((s * Math.PI) / 180) * 180) / Math.PI, -SKEW_LIMIT, SKEW_LIMIT)
}
