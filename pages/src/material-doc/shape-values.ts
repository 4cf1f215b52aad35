import { isFiniteNumber, isObject, numberOr, round3, round4 } from './numbers'
import type { CornerRadius } from './types'

/** A list keeps its first four radii, each rounded; one value is rounded; non-numbers count 0. */
export function roundCornerRadius(value: unknown): CornerRadius {
  if (Array.isArray(value)) return value.slice(0, 4).map((radius) => round3(numberOr(radius, 0)))
  return round3(numberOr(value, 0))
}

/** A four-corner warp: kept only as a list of eight numbers, each rounded to four decimals. */
export function readQuad(value: unknown): number[] | undefined {
  if (!Array.isArray(value) || value.length !== 8) return undefined
  return value.map((entry) => round4(numberOr(entry, 0)))
}

/** A warp from the director console, which must hold eight numbers. */
export function readStrictQuad(value: unknown): number[] | undefined {
  if (!Array.isArray(value) || value.length !== 8 || !value.every(isFiniteNumber)) return undefined
  return value.map(round4)
}

/** The value rounded when it is a finite number; absent otherwise. */
export function optionalRound3(value: unknown): number | undefined {
  return isFiniteNumber(value) ? round3(value) : undefined
}

/** Sets the key only when the value is not undefined, so absent values stay absent. */
export function put(target: object, key: string, value: unknown): void {
  if (value !== undefined) (target as Record<string, unknown>)[key] = value
}

/** Copies into the target only the entries whose value is not undefined. */
export function assignDefined<T extends object>(target: T, values: Record<string, unknown>): T {
  const record = target as Record<string, unknown>
  for (const key in values) {
    const value = values[key]
    if (value !== undefined) record[key] = value
  }
  return target
}

/** A whole number brought into the range when the value is a finite number; absent otherwise. */
export function wholeWithin(value: unknown, low: number, high: number): number | undefined {
  return isFiniteNumber(value) ? Math.min(high, Math.max(low, Math.round(value))) : undefined
}

/** A dash pattern the canvas can draw: a list of finite lengths, none negative; absent otherwise. */
export function readDashPattern(value: unknown): number[] | undefined {
  if (!Array.isArray(value) || !value.every((length) => isFiniteNumber(length) && length >= 0)) return undefined
  return value.map(round3)
}

/** A line's points: a flat list of finite coordinates in pairs; absent otherwise. */
export function readPoints(value: unknown): number[] | undefined {
  if (!Array.isArray(value) || value.length % 2 !== 0 || !value.every(isFiniteNumber)) return undefined
  return value.map(round3)
}

/** A line's or polygon's curve: a flag or a finite amount; absent otherwise. */
export function readCurve(value: unknown): boolean | number | undefined {
  return typeof value === 'boolean' ? value : optionalRound3(value)
}

/** A text's padding: one finite number or a list of one to four; absent otherwise. */
export function readPadding(value: unknown): number | number[] | undefined {
  if (Array.isArray(value)) return value.length >= 1 && value.length <= 4 && value.every(isFiniteNumber) ? value.map(round3) : undefined
  return optionalRound3(value)
}

/** A stroke the canvas can paint: a colour text or a paint object (or a list of them); absent otherwise. */
export function readStroke(value: unknown): unknown {
  if (typeof value === 'string') return value
  if (isObject(value)) return value
  if (Array.isArray(value) && value.every(isObject)) return value
  return undefined
}

/** A shadow: one object or a list of objects, as the canvas takes them; absent otherwise. */
export function readShadow(value: unknown): unknown {
  if (isObject(value)) return value
  if (Array.isArray(value) && value.every(isObject)) return value
  return undefined
}
