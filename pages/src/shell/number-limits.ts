// The one rule of every number field with a minimum (or a maximum): a value outside it is refused, never
// sent or applied, and the user is told the limit. The kit's field only marks such a value red and keeps it.

export interface NumberLimits {
  min?: number
  max?: number
}

export type NumberRefusal = { bound: 'min' | 'max'; limit: number } | null

/** Why `value` is refused by the field's limits, or null when it is within them (or not a number). */
export function numberRefusal(value: number | undefined, limits: NumberLimits): NumberRefusal {
  if (value === undefined || !Number.isFinite(value)) return null
  if (limits.min !== undefined && value < limits.min) return { bound: 'min', limit: limits.min }
  if (limits.max !== undefined && value > limits.max) return { bound: 'max', limit: limits.max }
  return null
}

/** The message of a refusal, naming the field when a label is given. */
export function refusalText(
  refusal: Exclude<NumberRefusal, null>,
  t: (key: string, named: Record<string, unknown>) => string,
  label?: string,
): string {
  const key = refusal.bound === 'min' ? 'numberMin' : 'numberMax'
  return label
    ? t(`common.${key}Of`, { label, limit: refusal.limit })
    : t(`common.${key}`, { limit: refusal.limit })
}
