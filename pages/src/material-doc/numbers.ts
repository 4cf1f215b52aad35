// Number helpers shared by every converter. Documents and canvas JSON arrive from files, the cloud
// and the director console, so every value is checked before it is used.

export type JsonObject = Record<string, unknown>

export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value)
}

/** The value when it is a finite number, else the fallback. */
export function numberOr(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback
}

export function isNonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== ''
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value))
}

// Math.round rounds halves towards positive infinity; adding 0 turns -0 into 0 so that
// documents never carry a negative zero.
export function round3(value: number): number {
  return Math.round(value * 1000) / 1000 + 0
}

export function round4(value: number): number {
  return Math.round(value * 10000) / 10000 + 0
}

export function degreesToRadians(degrees: number): number {
  return (degrees * Math.PI) / 180
}

export function radiansToDegrees(radians: number): number {
  return (radians * 180) / Math.PI
}

/** Copies plain JSON data so that a converter can rework it without touching its input. */
export function cloneJson<T>(value: T): T {
  if (Array.isArray(value)) return value.map(cloneJson) as T
  if (isObject(value)) {
    const copy: JsonObject = {}
    // Defined, not assigned: a "__proto__" key stays a plain member instead of changing the copy's prototype.
    for (const key of Object.keys(value)) {
      Object.defineProperty(copy, key, { value: cloneJson(value[key]), enumerable: true, writable: true, configurable: true })
    }
    return copy as T
  }
  return value
}
