// The user centre's traffic and push-channel rules: the summary as the page keeps it, the volume, money and
// price formats, the used share of a package and the limits of a push-channel purchase.
import { formatDate } from '@/shell/format-date'

const MIB = 1024 * 1024
const GIB = 1024 * MIB

export interface HeldPackage {
  id: number
  packageName: string
  totalBytes: number
  remainBytes: number
  status: number
  expireTime: number
}

export interface TrafficSummary {
  packages: HeldPackage[]
  totalRemain: number
  usedBytes: number
  pushChannelTotal: number
  pushChannelUsed: number
  pushChannelRemain: number
  pushChannelExpireTime: number
  pushChannelPriceMonth: number
  pushChannelMaxCount: number
  pushChannelMaxMonths: number
}

export interface PackageOffer {
  id: number
  name: string
  bytes: number
  price: number
  validDays: number
}

export function emptySummary(): TrafficSummary {
  return {
    packages: [],
    totalRemain: 0,
    usedBytes: 0,
    pushChannelTotal: 0,
    pushChannelUsed: 0,
    pushChannelRemain: 0,
    pushChannelExpireTime: 0,
    pushChannelPriceMonth: 0,
    pushChannelMaxCount: 1,
    pushChannelMaxMonths: 1,
  }
}

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value)
const numberOr = (value: unknown, fallback: number) => (isNumber(value) ? value : fallback)
const isRecord = (value: unknown): value is Record<string, unknown> =>
  !!value && typeof value === 'object' && !Array.isArray(value)

function heldPackage(raw: Record<string, unknown>): HeldPackage {
  return {
    id: numberOr(raw.id, 0),
    packageName: typeof raw.packageName === 'string' ? raw.packageName : '',
    totalBytes: numberOr(raw.totalBytes, 0),
    remainBytes: numberOr(raw.remainBytes, 0),
    status: numberOr(raw.status, 0),
    expireTime: numberOr(raw.expireTime, 0),
  }
}

const numberFields = [
  'totalRemain',
  'usedBytes',
  'pushChannelTotal',
  'pushChannelUsed',
  'pushChannelRemain',
  'pushChannelExpireTime',
  'pushChannelPriceMonth',
  'pushChannelMaxCount',
  'pushChannelMaxMonths',
] as const

// The summary after a reply: each field is taken only when it has the right type, else the previous value
// stays (a reply that is no object changes nothing).
export function mergeSummary(previous: TrafficSummary, reply: unknown): TrafficSummary {
  if (!isRecord(reply)) return previous
  const next: TrafficSummary = { ...previous }
  if (Array.isArray(reply.packages)) next.packages = reply.packages.filter(isRecord).map(heldPackage)
  for (const field of numberFields) next[field] = numberOr(reply[field], previous[field])
  return next
}

export function offersFromReply(reply: unknown): PackageOffer[] {
  const list = isRecord(reply) ? reply.list : undefined
  if (!Array.isArray(list)) return []
  return list.filter(isRecord).map((raw) => ({
    id: numberOr(raw.id, 0),
    name: typeof raw.name === 'string' ? raw.name : '',
    bytes: numberOr(raw.bytes, 0),
    price: numberOr(raw.price, 0),
    validDays: numberOr(raw.validDays, 0),
  }))
}

// Rounded to two decimals; whole numbers without decimals, others without trailing zeros.
export function shortNumber(value: number): string {
  const rounded = Math.round(value * 100) / 100
  if (Number.isInteger(rounded)) return String(rounded)
  return rounded.toFixed(2).replace(/0+$/, '')
}

export function formatVolume(bytes: unknown): string {
  if (!isNumber(bytes) || bytes <= 0) return '0MB'
  return bytes >= GIB ? `${shortNumber(bytes / GIB)}GB` : `${shortNumber(bytes / MIB)}MB`
}

// Fen as yuan ("12.5", not a cashier's "12.50"); formatFen puts "¥" before it.
export const fenAsYuan = (fen: unknown): string => shortNumber(isNumber(fen) ? fen / 100 : 0)

export const formatFen = (fen: unknown): string => `¥${fenAsYuan(fen)}`

// Yuan per GiB of an offer (the number the "元/GB" text takes); empty when price or volume is 0 or below.
export function pricePerGb(fen: unknown, bytes: unknown): string {
  if (!isNumber(fen) || !isNumber(bytes) || fen <= 0 || bytes <= 0) return ''
  return shortNumber(fen / 100 / (bytes / GIB))
}

export function usedPercent(total: unknown, remain: unknown): number {
  if (!isNumber(total) || total <= 0) return 0
  const left = isNumber(remain) ? remain : 0
  return Math.min(100, Math.max(0, Math.round(((total - left) / total) * 100)))
}

export const shownPackages = (summary: TrafficSummary) =>
  summary.packages.filter((p) => p.status === 1 && p.remainBytes > 0)

// Local year-month-day of Unix seconds; empty for 0 or below (formatDate reads 0 as now).
export function unixDate(seconds: unknown): string {
  if (!isNumber(seconds) || seconds <= 0) return ''
  return formatDate(new Date(seconds * 1000), 'yyyy-mm-dd')
}

export interface ChannelChoice {
  count: number
  months: number
}

// Count and months kept within 1 and the summary's maxima (a maximum below 1 counts as 1).
export function clampChoice(choice: ChannelChoice, summary: TrafficSummary): ChannelChoice {
  const clamp = (value: number, most: number) => Math.min(Math.max(1, Math.floor(most)), Math.max(1, Math.floor(value) || 1))
  return { count: clamp(choice.count, summary.pushChannelMaxCount), months: clamp(choice.months, summary.pushChannelMaxMonths) }
}

export const channelTotalFen = (summary: TrafficSummary, choice: ChannelChoice) =>
  summary.pushChannelPriceMonth * choice.count * choice.months
