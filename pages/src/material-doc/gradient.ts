import { colour_to_css } from './colour'
import { parse_css_colour, UNREADABLE_COLOUR, type Rgba } from './css-colour'
import { clamp, isFiniteNumber, isObject, round4 } from './numbers'
import type { GradientEnd, GradientFill } from './types'

export const GRADIENT_ENDS: readonly GradientEnd[] = [
  'top',
  'bottom',
  'left',
  'right',
  'top-left',
  'top-right',
  'bottom-left',
  'bottom-right',
]

export function isGradientEnd(value: unknown): value is GradientEnd {
  return typeof value === 'string' && (GRADIENT_ENDS as readonly string[]).includes(value)
}

const OPPOSITE: Record<GradientEnd, GradientEnd> = {
  top: 'bottom',
  bottom: 'top',
  left: 'right',
  right: 'left',
  'top-left': 'bottom-right',
  'top-right': 'bottom-left',
  'bottom-left': 'top-right',
  'bottom-right': 'top-left',
}

// Angles snap to the four sides, 0 degrees pointing up.
const SNAPPED_ANGLES: readonly [GradientEnd, GradientEnd][] = [
  ['bottom', 'top'],
  ['left', 'right'],
  ['top', 'bottom'],
  ['right', 'left'],
]

export type CssGradient = GradientFill<Rgba>

/**
 * Reads CSS "linear-gradient(...)" text as a linear fill whose stop colours are channel objects;
 * any other value is answered unchanged.
 */
export function parse_css_gradient(text: unknown): CssGradient | unknown {
  if (typeof text !== 'string') return text
  const match = /^\s*linear-gradient\(([\s\S]*)\)\s*$/i.exec(text)
  if (!match) return text
  const parts = splitTopLevel(match[1])
    .map((part) => part.trim())
    .filter((part) => part !== '')
  if (parts.length === 0) return text

  const direction = readDirection(parts[0])
  const [from, to] = direction ?? ['left', 'right']
  const stopTexts = direction ? parts.slice(1) : parts
  return { type: 'linear', from, to, stops: readStops(stopTexts) }
}

function splitTopLevel(inside: string): string[] {
  const parts: string[] = []
  let depth = 0
  let start = 0
  for (let i = 0; i < inside.length; i++) {
    const c = inside[i]
    if (c === '(') depth++
    else if (c === ')') depth = Math.max(0, depth - 1)
    else if (c === ',' && depth === 0) {
      parts.push(inside.slice(start, i))
      start = i + 1
    }
  }
  parts.push(inside.slice(start))
  return parts
}

function readDirection(part: string): [GradientEnd, GradientEnd] | null {
  const text = part.toLowerCase().replace(/\s+/g, ' ')
  const angle = /^([+-]?(?:\d+\.?\d*|\.\d+))deg$/.exec(text)
  if (angle) return SNAPPED_ANGLES[snapQuarter(parseFloat(angle[1]))]
  const words = /^to ((?:top|bottom|left|right)(?: (?:top|bottom|left|right))?)$/.exec(text)
  if (!words) return null
  const sides = words[1].split(' ')
  const vertical = sides.find((side) => side === 'top' || side === 'bottom')
  const horizontal = sides.find((side) => side === 'left' || side === 'right')
  if (sides.length === 2 && (!vertical || !horizontal)) return null
  const to = (sides.length === 2 ? `${vertical}-${horizontal}` : sides[0]) as GradientEnd
  return [OPPOSITE[to], to]
}

// The nearest quarter turn around the circle (350 degrees is nearer 0 than 270); on a tie the
// smaller angle wins, so 45 gives 0 and 315 gives 270.
function snapQuarter(degrees: number): number {
  const turned = ((degrees % 360) + 360) % 360
  return Math.ceil(turned / 90 - 0.5) % 4
}

function readStops(texts: string[]): GradientStop[] {
  const stops = texts.map(readStop)
  spreadMissingOffsets(stops)
  if (stops.length > 0) {
    stops[0].offset = 0
    stops[stops.length - 1].offset = 1
  }
  return stops.map((stop) => ({ offset: stop.offset as number, color: stop.color }))
}

type GradientStop = { offset: number; color: Rgba }
type PendingStop = { offset: number | null; color: Rgba }

function readStop(text: string): PendingStop {
  const positioned = /^([\s\S]*?\S)\s+([+-]?(?:\d+\.?\d*|\.\d+))%?$/.exec(text)
  const colourText = positioned ? positioned[1] : text
  const colour = parse_css_colour(colourText) ?? UNREADABLE_COLOUR
  const offset = positioned ? clamp(parseFloat(positioned[2]) / 100, 0, 1) : null
  return { offset, color: { ...colour } }
}

// Stops without a position are spread evenly between their positioned neighbours, the first and
// last defaulting to the two ends; a position below an earlier one is raised to it.
function spreadMissingOffsets(stops: PendingStop[]): void {
  if (stops.length === 0) return
  if (stops[0].offset === null) stops[0].offset = 0
  const last = stops[stops.length - 1]
  if (last.offset === null) last.offset = 1
  let highest = 0
  for (const stop of stops) {
    if (stop.offset !== null) {
      stop.offset = Math.max(stop.offset, highest)
      highest = stop.offset
    }
  }
  let before = 0
  for (let i = 1; i < stops.length; i++) {
    if (stops[i].offset === null) continue
    const gap = i - before
    const start = stops[before].offset as number
    const end = stops[i].offset as number
    for (let k = before + 1; k < i; k++) stops[k].offset = round4(start + ((end - start) * (k - before)) / gap)
    before = i
  }
}

function toDirectionText(end: GradientEnd): string {
  return `to ${end.replace('-', ' ')}`
}

/** A linear fill as CSS "linear-gradient(...)" text; the empty text for anything else. */
export function fill_to_css_gradient(fill: unknown): string {
  if (!isObject(fill) || fill.type !== 'linear') return ''
  const stops = Array.isArray(fill.stops) ? fill.stops : []
  if (stops.length === 0) return ''
  const direction = isGradientEnd(fill.to)
    ? toDirectionText(fill.to)
    : isGradientEnd(fill.from)
      ? toDirectionText(OPPOSITE[fill.from])
      : 'to bottom'
  const stopTexts = stops.map((stop: unknown) => {
    const { color, offset } = isObject(stop) ? stop : {}
    const percent = Math.round((isFiniteNumber(offset) ? offset : 0) * 100)
    // Stop colours on 0..255, as parse_css_gradient reads them.
    return `${colour_to_css(color, 'bytes')} ${percent}%`
  })
  return `linear-gradient(${[direction, ...stopTexts].join(', ')})`
}
