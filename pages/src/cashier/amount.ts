// Cashier amounts are yuan. They are rounded to cents before anything else, so 12.001 reads as a whole
// 12 and 12.999 as 13 rather than "13.00"; a whole amount shows no decimals, any other exactly two.
export function toCents(amount: unknown): number {
  const value = typeof amount === 'number' ? amount : Number(amount)
  if (!Number.isFinite(value)) return 0
  // The small nudge keeps 1.005 (stored as 1.00499…) from rounding down.
  return Math.round(value * 100 + (value >= 0 ? 1e-7 : -1e-7))
}

export function formatAmount(amount: unknown): string {
  const cents = toCents(amount)
  if (cents % 100 === 0) return String(cents / 100)
  return (cents / 100).toFixed(2)
}

// Market prices always carry two decimals ("¥9.90", "¥10.00").
export function formatPrice(amount: unknown): string {
  return (toCents(amount) / 100).toFixed(2)
}
