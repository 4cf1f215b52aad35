import type { TeamColor, TeamColorMap } from './types'

export const HOME_DEFAULT_COLOR: Readonly<TeamColor> = { color: '#ffffff', text_color: '#000000' }
export const GUEST_DEFAULT_COLOR: Readonly<TeamColor> = { color: '#006EFF', text_color: '#ffffff' }

const FALLBACK_COLOR = '#ffffff'
const FALLBACK_TEXT_COLOR = '#000000'

// Colours end up in inline styles, so only a text the engine accepts as a colour gets through; anything
// else ("red; background:url(...)") falls back to the default.
const SIMPLE_COLOR = /^(#[0-9a-f]{3,8}|(rgb|rgba|hsl|hsla)\([0-9.,%\s]+\)|[a-z]+)$/i

export function isCssColor(value: string): boolean {
  const text = value.trim()
  if (!text) return false
  if (typeof CSS !== 'undefined' && typeof CSS.supports === 'function') return CSS.supports('color', text)
  return SIMPLE_COLOR.test(text)
}

function colorText(value: unknown, fallback: string): string {
  return typeof value === 'string' && isCssColor(value) ? value : fallback
}

/** The team colours stored as JSON text on a match; anything unreadable gives an empty map. */
export function parseTeamColor(text: unknown): TeamColorMap {
  const result: TeamColorMap = {}
  if (typeof text !== 'string' || text === '') return result
  let parsed: unknown
  try {
    parsed = JSON.parse(text)
  } catch {
    return result
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return result
  for (const [key, raw] of Object.entries(parsed as Record<string, unknown>)) {
    const id = Number(key)
    if (key.trim() === '' || !Number.isFinite(id)) continue
    const value = raw === null ? {} : raw
    if (typeof value !== 'object' || Array.isArray(value)) continue
    const entry = value as Record<string, unknown>
    result[id] = {
      color: colorText(entry.color, FALLBACK_COLOR),
      text_color: colorText(entry.text_color, FALLBACK_TEXT_COLOR),
    }
  }
  return result
}
