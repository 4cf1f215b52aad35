// Numbers that arrive from replies or forms. Ids that end up in a request path must be positive integers,
// so a reply carrying "1/../x" or 2.5 can never change which resource a later call reaches.

export function toFiniteNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value)
    return Number.isFinite(n) ? n : null
  }
  return null
}

/** The value as a positive integer id, or null. */
export function positiveId(value: unknown): number | null {
  const n = toFiniteNumber(value)
  return n !== null && Number.isInteger(n) && n > 0 ? n : null
}

export function numberOr(value: unknown, fallback: number): number {
  return toFiniteNumber(value) ?? fallback
}

export function textOr(value: unknown, fallback = ''): string {
  return typeof value === 'string' ? value : fallback
}
