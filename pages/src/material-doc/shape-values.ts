import { isFiniteNumber, numberOr, round3, round4 } from './numbers'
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
