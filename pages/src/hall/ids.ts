// Ids from cloud replies end up in request paths and bodies; only a positive whole number is trusted, so a
// record holding "../x" or "3/4" cannot steer a call to another path.
export function positiveId(value: unknown): number | null {
  if (typeof value === 'number') return Number.isSafeInteger(value) && value > 0 ? value : null
  if (typeof value === 'string' && /^[1-9]\d{0,15}$/.test(value)) {
    const id = Number(value)
    return Number.isSafeInteger(id) ? id : null
  }
  return null
}
