// Money and follower counts as the centre writes them.

// Yuan rounded to cents: whole amounts without decimals, else up to two with trailing zeros dropped.
export function formatYuan(value: unknown): string {
  const n = typeof value === 'number' ? value : Number(value)
  if (!Number.isFinite(n)) return '0'
  const cents = Math.round(n * 100)
  if (cents % 100 === 0) return String(cents / 100)
  return (cents / 100).toFixed(2).replace(/0+$/, '')
}

// Followers: from ten thousand on in tens of thousands ("万") with one decimal, ".0" dropped; English has
// no such unit, so it counts thousands ("k") from the same point.
export function formatFollowers(value: unknown, english = false): string {
  const n = typeof value === 'number' ? value : Number(value)
  if (!Number.isFinite(n) || n <= 0) return '0'
  if (n < 10000) return String(n)
  const [unit, suffix] = english ? [1000, 'k'] : [10000, '万']
  return `${(n / unit).toFixed(1).replace(/\.0$/, '')}${suffix}`
}
