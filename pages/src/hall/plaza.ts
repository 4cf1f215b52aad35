// Event-square records and the texts a square card shows.
export interface PlazaEvent {
  id: number
  eventId?: number
  eventName?: string
  eventCover?: string
  sportName?: string
  publisherName?: string
  cameraCount?: number
  relayCount?: number
  startTime?: number
  broadcastFee?: number
  needApply?: boolean
  living?: boolean
  ended?: boolean
}

export interface PlazaPage {
  list: PlazaEvent[]
  total: number
}

export type PlazaFilter = '' | 'living' | 'noapply'

export const plazaFilters: readonly { value: PlazaFilter; labelKey: string }[] = [
  { value: '', labelKey: 'main.plaza.filterAll' },
  { value: 'living', labelKey: 'main.plaza.filterLiving' },
  { value: 'noapply', labelKey: 'main.plaza.filterNoApply' },
]

// The fee arrives in fen; whole fen are formatted with integer arithmetic so 1005 reads 10.05, never 10.04.
export function feeYuan(fen: number): string {
  const whole = Math.round(fen)
  return `${Math.floor(whole / 100)}.${String(whole % 100).padStart(2, '0')}`
}

export type PlazaStatus = 'ended' | 'living' | 'waiting'

export function plazaStatus(event: Pick<PlazaEvent, 'ended' | 'living'>): PlazaStatus {
  if (event.ended) return 'ended'
  if (event.living) return 'living'
  return 'waiting'
}

// Toasts name the event between the quotation marks of the interface language: 已收藏「决赛」, Added to
// favourites: “Final”.
export function namedToast(prefix: string, eventName: string | undefined, locale: 'zh-cn' | 'en' = 'zh-cn'): string {
  return locale === 'en' ? `${prefix}: “${eventName ?? ''}”` : `${prefix}「${eventName ?? ''}」`
}

function asList(value: unknown): PlazaEvent[] {
  return Array.isArray(value) ? value.filter((item): item is PlazaEvent => !!item && typeof item === 'object') : []
}

// A list reply {list, total}; a missing total counts the list itself.
export function plazaPageFromReply(reply: unknown): PlazaPage {
  const record = reply && typeof reply === 'object' ? (reply as { list?: unknown; total?: unknown }) : {}
  const list = asList(record.list)
  const total = Number(record.total)
  return { list, total: Number.isFinite(total) && total >= 0 ? Math.floor(total) : list.length }
}

export function listFromReply(reply: unknown): PlazaEvent[] {
  return plazaPageFromReply(reply).list
}
