import { clamp, isFiniteNumber, isObject, numberOr, round3 } from '../numbers'
import type { GradientEnd, GradientFill } from '../types'

function hexByte(value: number): string {
  return value.toString(16).padStart(2, '0')
}

/**
 * A console colour [r, g, b, a] (each 0 to 1) as CSS text: "#rrggbb" when opaque, else
 * "rgba(r,g,b,a)". Channels are clamped like the alpha; a channel that is not a number counts 0.
 */
export function director_colour_to_css(value: unknown): string {
  if (!Array.isArray(value) || value.length < 4) return '#000000'
  const [r, g, b] = value.slice(0, 3).map((channel) => clamp(Math.round(numberOr(channel, 0) * 255), 0, 255))
  const a = clamp(numberOr(value[3], 0), 0, 1)
  if (a === 1) return `#${hexByte(r)}${hexByte(g)}${hexByte(b)}`
  return `rgba(${r},${g},${b},${a})`
}

// Directions by eighths of a turn from pointing right, y growing downwards.
const EIGHTHS: readonly [GradientEnd, GradientEnd][] = [
  ['left', 'right'],
  ['top-left', 'bottom-right'],
  ['top', 'bottom'],
  ['top-right', 'bottom-left'],
  ['right', 'left'],
  ['bottom-right', 'top-left'],
  ['bottom', 'top'],
  ['bottom-left', 'top-right'],
]

function point(value: unknown, fallback: [number, number]): [number, number] {
  if (!Array.isArray(value)) return fallback
  return [numberOr(value[0], fallback[0]), numberOr(value[1], fallback[1])]
}

/** A console gradient as a document fill; null when it is not one or has fewer than two stops. */
export function director_gradient_to_fill(gradient: unknown): GradientFill | null {
  if (!isObject(gradient)) return null
  const stops = (Array.isArray(gradient.stops) ? gradient.stops : [])
    .map((stop: unknown) => {
      const { offset, color } = isObject(stop) ? stop : {}
      return { offset: round3(isFiniteNumber(offset) ? offset : 0), color: director_colour_to_css(color) }
    })
    .sort((a, b) => a.offset - b.offset)
  if (stops.length < 2) return null
  const [fromX, fromY] = point(gradient.from, [0, 0.5])
  const [toX, toY] = point(gradient.to, [1, 0.5])
  const angle = (Math.atan2(toY - fromY, toX - fromX) * 180) / Math.PI
  const [from, to] = EIGHTHS[Math.round((angle + 360) / 45) % 8]
  return { type: gradient.kind === 'radial' ? 'radial' : 'linear', from, to, stops }
}
