// Cards of the home tab, built from the user's own events and from event-square events alike.
import { positiveId } from './ids'
import type { PlazaEvent } from './plaza'
import type { CloudEvent, EventView } from '../matches'

// A card is the event view the competitions manager works with; the home tab never reads its teams or matches.
export type EventCard = Omit<EventView, 'sport_id' | 'teams' | 'matchs'> & { teams: unknown[]; matchs: unknown[] }

// The user's own events arrive as the same records the competitions manager lists.
export type OwnEvent = CloudEvent

export type HomeCategory = 'created' | 'broadcast' | 'favorite'

export const homeCategories: readonly { value: HomeCategory; label: string; empty: string }[] = [
  { value: 'created', label: '我创建的', empty: '暂无我创建的赛事' },
  { value: 'broadcast', label: '我转播的', empty: '暂无我转播的赛事' },
  { value: 'favorite', label: '我收藏的', empty: '暂无我收藏的赛事' },
]

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

export function cardFromOwnEvent(event: OwnEvent): EventCard {
  return {
    id: positiveId(event.id) ?? 0,
    user_id: 0,
    sports: text(event.sportName),
    avatar: text(event.cover),
    name: text(event.name),
    short_name: text(event.name),
    start_date: text(event.startTime).slice(0, 10),
    over_date: '',
    intro: text(event.intro),
    organizers: text(event.organizerName),
    organizer: text(event.organizerName),
    type: 0,
    status: typeof event.status === 'number' ? event.status : 0,
    teams: [],
    matchs: [],
  }
}

// The square shows its start in local time; the home card uses the same local calendar day so one event
// never shows two dates.
export function cardFromPlazaEvent(event: PlazaEvent, formatDay: (seconds: number) => string): EventCard {
  const start = Number(event.startTime)
  return {
    id: positiveId(event.eventId) ?? positiveId(event.id) ?? 0,
    user_id: 0,
    sports: text(event.sportName),
    avatar: text(event.eventCover),
    name: text(event.eventName),
    short_name: text(event.eventName),
    start_date: start > 0 ? formatDay(start) : '',
    over_date: '',
    intro: '',
    organizers: text(event.publisherName),
    organizer: text(event.publisherName),
    type: 0,
    status: event.ended ? 2 : event.living ? 1 : 0,
    teams: [],
    matchs: [],
  }
}

export function cardStatusLabel(status: number): string {
  switch (status) {
    case 0:
      return '未开始'
    case 1:
      return '进行中'
    case 2:
      return '已结束'
    default:
      return '未知状态'
  }
}

// The search keeps a card when its name or short name holds the trimmed text.
export function filterCards(cards: readonly EventCard[], search: string): EventCard[] {
  const needle = search.trim()
  if (!needle) return cards.slice()
  return cards.filter((card) => card.name.includes(needle) || card.short_name.includes(needle))
}

export function emptyText(category: HomeCategory, search: string): string {
  if (search.trim()) return '未找到匹配的赛事'
  return homeCategories.find((item) => item.value === category)?.empty ?? ''
}

export function ownEventsFromReply(reply: unknown): OwnEvent[] {
  const list = reply && typeof reply === 'object' ? (reply as { list?: unknown }).list : undefined
  return Array.isArray(list) ? list.filter((item): item is OwnEvent => !!item && typeof item === 'object') : []
}
