// Pure rules of the material views: ids of local copies, what a card shows, the document sent to the
// console, the publish form's checks and the thumbnail file made from a data URL.
import type { MarketItem, MaterialEntry, UseReply } from './types'

export const MARKET_NAME_FALLBACK = '素材市场素材'

// "mm" + base-36 time + exactly six base-36 random characters; one random draw can give fewer digits.
export function newMarketCopyId(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = ''
  while (tail.length < 6) tail += Math.floor(random() * 36).toString(36)
  return `mm${Math.max(0, Math.floor(now)).toString(36)}${tail.slice(0, 6)}`
}

export const workingCopyId = (publicationId: number | string) => `mm-${publicationId}`

export const storeType = (mtrType: unknown): 'score_bar' | 'other' => (mtrType === 'score_bar' ? 'score_bar' : 'other')

export function obtainableWithoutPaying(item: Pick<MarketItem, 'priceType' | 'purchased' | 'isOwner'>): boolean {
  return item.priceType === 'free' || Number(item.purchased) === 1 || Number(item.isOwner) === 1
}

// A JSON integer or nothing: the store links a copy to its market item only for an integer.
export function marketIdOf(value: unknown): number | undefined {
  const number = typeof value === 'string' && /^\d+$/.test(value.trim()) ? Number(value) : value
  return typeof number === 'number' && Number.isSafeInteger(number) ? number : undefined
}

// The local copy a market item is already held as, if any. The working copy a publication is edited
// through is not one: it may hold a design still awaiting review.
export function heldMarketCopy<T extends Pick<MaterialEntry, 'id' | 'source_market_id'>>(entries: readonly T[], itemId: number): T | undefined {
  return entries.find((entry) => marketIdOf(entry.source_market_id) === itemId && entry.id !== workingCopyId(itemId))
}

type Doc = Record<string, unknown>

// The document to save for a market item taken into the local library.
export function obtainedDoc(reply: UseReply, parsed: Doc): Doc {
  const ownName = typeof parsed.name === 'string' && parsed.name ? parsed.name : ''
  const doc: Doc = { ...parsed, name: reply.name || ownName || MARKET_NAME_FALLBACK }
  const sourceId = marketIdOf(reply.sourceId) ?? marketIdOf(parsed.sourceMarketId)
  if (sourceId === undefined) delete doc.sourceMarketId
  else doc.sourceMarketId = sourceId
  return doc
}

// A material whose first element is a group or box at the document's own position is placed by that
// element: the console would otherwise add the offset twice.
export function docForScene(doc: Doc): Doc {
  const elements = Array.isArray(doc.elements) ? doc.elements : []
  const first = elements[0] as Doc | undefined
  if (!first || (first.type !== 'group' && first.type !== 'box')) return doc
  const near = (a: unknown, b: unknown) => typeof a === 'number' && typeof b === 'number' && Math.abs(a - b) <= 0.5
  if (near(first.x, doc.x) && near(first.y, doc.y)) return { ...doc, x: 0, y: 0 }
  return doc
}

export const typeLabel = (mtrType: unknown) => (mtrType === 'score_bar' ? '比分条' : '其他')

// The store writes "created_at" in UTC as "YYYY-MM-DD HH:MM"; it is shown as the local date. An empty
// value shows nothing and one that is no time shows as it is.
export function createdDate(value: unknown): string {
  if (value === undefined || value === null || value === '') return ''
  const text = String(value)
  const match = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec(text.trim())
  let time: number
  if (match) {
    const [, y, mo, d, h = '0', mi = '0', s = '0'] = match
    time = Date.UTC(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s))
  } else {
    time = new Date(text).getTime()
  }
  if (!Number.isFinite(time)) return text
  const date = new Date(time)
  const pad = (n: number) => String(n).padStart(2, '0')
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}

export const joinSports = (names: unknown) => (Array.isArray(names) ? names.filter((n) => typeof n === 'string').join('、') : '')

export interface PublishForm {
  name: string
  categoryId?: number
  sportIds: number[]
  mtrType: string
  priceType: 'free' | 'paid'
  price: number
  description: string
}

export type PublishProblem = 'namePlaceholder' | 'categoryRequired' | 'priceRequired' | 'priceRange' | 'descriptionLong'

export const DESCRIPTION_LIMIT = 200

// Checks in the order the form shows them; the first problem is the one reported.
export function publishProblem(form: PublishForm): PublishProblem | null {
  if (!form.name.trim()) return 'namePlaceholder'
  if (form.categoryId === undefined || form.categoryId === null || (form.categoryId as unknown) === '') return 'categoryRequired'
  if (form.priceType === 'paid') {
    const price = Number(form.price)
    if (!Number.isFinite(price) || price < 1) return 'priceRequired'
    if (price > 10000) return 'priceRange'
  }
  if ([...form.description].length > DESCRIPTION_LIMIT) return 'descriptionLong'
  return null
}

export function publishBody(form: PublishForm, doc: unknown, thumbnail: string | undefined) {
  return {
    name: form.name.trim(),
    categoryId: form.categoryId,
    sportIds: form.sportIds,
    mtrType: form.mtrType,
    content: JSON.stringify(doc),
    thumbnail,
    description: form.description.trim(),
    priceType: form.priceType,
    price: form.priceType === 'paid' ? Math.round(Number(form.price) * 100) / 100 : 0,
  }
}

// A data URL as a file to upload: its media type (default PNG) and a name with a matching extension.
export function thumbnailFile(dataUrl: string): { name: string; type: string; bytes: Uint8Array } | null {
  const comma = dataUrl.indexOf(',')
  if (!dataUrl.startsWith('data:') || comma < 0) return null
  const head = dataUrl.slice(5, comma)
  const type = head.split(';')[0] || 'image/png'
  const extension = type.includes('jpeg') ? 'jpg' : type.includes('webp') ? 'webp' : 'png'
  const payload = dataUrl.slice(comma + 1)
  let bytes: Uint8Array
  try {
    if (/;base64$/i.test(head)) {
      const binary = atob(payload)
      bytes = new Uint8Array(binary.length)
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
    } else {
      bytes = new TextEncoder().encode(decodeURIComponent(payload))
    }
  } catch {
    return null
  }
  return { name: `thumbnail.${extension}`, type, bytes }
}

export const statusTheme = (status: number) =>
  status === 0 ? 'warning' : status === 1 ? 'success' : status === 2 ? 'danger' : 'default'

export const statusKey = (status: number) =>
  ['statusPending', 'statusOnSale', 'statusRejected', 'statusOffline'][status] as string | undefined
