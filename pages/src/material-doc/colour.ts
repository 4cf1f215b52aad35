import { isFiniteNumber, isObject } from './numbers'

/**
 * How the channels of a colour object are scaled: "bytes" 0..255 (what CSS colour text reads as), or
 * "guess" for canvas values of either kind (channels all within 0..1 are taken as fractions).
 */
export type ChannelScale = 'bytes' | 'guess'

/**
 * A canvas colour value as CSS text: text stays, a channel object {r, g, b, a} becomes
 * "rgba(R, G, B, A)", anything else is black. A caller that knows its channels are bytes says so: the
 * guess would take a near-black {1, 1, 1} for white.
 */
export function colour_to_css(value: unknown, scale: ChannelScale = 'guess'): string {
  if (typeof value === 'string') return value
  if (!isObject(value)) return '#000000'
  const { r, g, b, a } = value
  if (!isFiniteNumber(r) || !isFiniteNumber(g) || !isFiniteNumber(b)) return '#000000'
  const factor = scale === 'guess' && r <= 1 && g <= 1 && b <= 1 ? 255 : 1
  const alpha = isFiniteNumber(a) ? a : 1
  return `rgba(${Math.round(r * factor)}, ${Math.round(g * factor)}, ${Math.round(b * factor)}, ${alpha})`
}

/** True for the values that `colour_to_css` reads as colours rather than turning black. */
export function isColourValue(value: unknown): boolean {
  return typeof value === 'string' || isObject(value)
}
