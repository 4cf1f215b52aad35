import { NAMED_COLOURS } from './css-colour-names'
import { clamp } from './numbers'

export interface Rgba {
  r: number
  g: number
  b: number
  a: number
}

/** What a gradient stop gets when its colour text cannot be read. */
export const UNREADABLE_COLOUR: Readonly<Rgba> = { r: 255, g: 0, b: 0, a: 1 }

/** Reads CSS colour text (rgb/rgba, hsl/hsla, #rgb, #rgba, #rrggbb, #rrggbbaa, names); null when unreadable. */
export function parse_css_colour(text: string): Rgba | null {
  const value = text.trim().toLowerCase()
  if (value === 'transparent') return { r: 0, g: 0, b: 0, a: 0 }
  if (value.startsWith('#')) return parseHex(value.slice(1))
  const named = NAMED_COLOURS.get(value)
  if (named) return parseHex(named)
  const call = /^(rgba?|hsla?)\((.*)\)$/.exec(value)
  if (!call) return null
  const args = splitArguments(call[2])
  if (!args) return null
  return call[1].startsWith('rgb') ? fromRgbArguments(args) : fromHslArguments(args)
}

function parseHex(digits: string): Rgba | null {
  if (!/^[0-9a-f]+$/.test(digits)) return null
  if (digits.length === 3 || digits.length === 4) {
    const [r, g, b, a] = Array.from(digits, (d) => parseInt(d + d, 16))
    return { r, g, b, a: a === undefined ? 1 : a / 255 }
  }
  if (digits.length === 6 || digits.length === 8) {
    const pairs = digits.match(/../g)!.map((pair) => parseInt(pair, 16))
    return { r: pairs[0], g: pairs[1], b: pairs[2], a: pairs.length === 4 ? pairs[3] / 255 : 1 }
  }
  return null
}

// Both "1, 2, 3, 0.5" and the space form "1 2 3 / 50%".
function splitArguments(inside: string): string[] | null {
  const parts = inside.includes(',')
    ? inside.split(',').map((part) => part.trim())
    : inside.replace('/', ' / ').trim().split(/\s+/).filter((part) => part !== '/')
  return parts.length === 3 || parts.length === 4 ? parts : null
}

function readNumber(text: string): number | null {
  if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?%?$/.test(text)) return null
  return parseFloat(text)
}

function readChannel(text: string): number | null {
  const n = readNumber(text)
  if (n === null) return null
  return clamp(text.endsWith('%') ? (n * 255) / 100 : n, 0, 255)
}

function readAlpha(text: string | undefined): number | null {
  if (text === undefined) return 1
  const n = readNumber(text)
  if (n === null) return null
  return clamp(text.endsWith('%') ? n / 100 : n, 0, 1)
}

function fromRgbArguments(args: string[]): Rgba | null {
  const [r, g, b] = args.slice(0, 3).map(readChannel)
  const a = readAlpha(args[3])
  if (r === null || g === null || b === null || a === null) return null
  return { r, g, b, a }
}

function fromHslArguments(args: string[]): Rgba | null {
  const hue = readNumber(args[0].replace(/deg$/, ''))
  const saturation = readNumber(args[1])
  const lightness = readNumber(args[2])
  const a = readAlpha(args[3])
  if (hue === null || saturation === null || lightness === null || a === null) return null
  const h = (((hue % 360) + 360) % 360) / 360
  const s = clamp(saturation, 0, 100) / 100
  const l = clamp(lightness, 0, 100) / 100
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s
  const p = 2 * l - q
  const channel = (t: number) => Math.round(hueToRgb(p, q, t) * 255)
  return { r: channel(h + 1 / 3), g: channel(h), b: channel(h - 1 / 3), a }
}

function hueToRgb(p: number, q: number, t: number): number {
  const u = t < 0 ? t + 1 : t > 1 ? t - 1 : t
  if (u < 1 / 6) return p + (q - p) * 6 * u
  if (u < 1 / 2) return q
  if (u < 2 / 3) return p + (q - p) * (2 / 3 - u) * 6
  return p
}
