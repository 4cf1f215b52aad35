import { isFiniteNumber, isObject } from './numbers'

/**
 * A canvas colour value as CSS text: text stays, a channel object {r, g, b, a} becomes
 * "rgba(R, G, B, A)" (channels of 0..1 are taken as fractions), anything else is black.
 */
export function colour_to_css(value: unknown): string {
  if (typeof value === 'string') return value
  if (!isObject(value)) return '#000000'
  const { r, g, b, a } = value
  if (!isFiniteNumber(r) || !isFiniteNumber(g) || !isFiniteNumber(b)) return '#000000'
  const scale = r <= 1 && g <= 1 && b <= 1 ? 255 : 1
  const alpha = isFiniteNumber(a) ? a : 1
  return `rgba(${Math.round(r * scale)}, ${Math.round(g * scale)}, ${Math.round(b * scale)}, ${alpha})`
}

/** True for the values that `colour_to_css` reads as colours rather than turning black. */
export function isColourValue(value: unknown): boolean {
  return typeof value === 'string' || isObject(value)
}
