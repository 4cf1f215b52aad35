// Cards of the home tab, built from the user's own events and from event-square events alike.
import { t } from '@/shell/catalogue'
import { positiveId } from './ids'
import type { PlazaEvent } from './plaza'
import type { CloudEvent, EventView } from '../matches'

// A card is the event view the competitions manager works with; the home tab never reads its teams or
// matches. The counts are what the list reply says, none when it says nothing: an event's teams and matches
// are loaded only in the competitions manager, and a card must not claim an event has none.
export type EventCard = Omit<EventView, 'sport_id' | 'teams' | 'matchs'> & {
  teams: unknown[]
  matchs: unknown[]
  teamCount: number | null
  matchCount: number | null
}

// The user's own events arrive as the same records the competitions manager lists.
export type OwnEvent = CloudEvent

export type HomeCategory = 'created' | 'broadcast' | 'favorite'

// Each category's "none" text, and what it says when its list could not be read (the broadcast list has
// no read, so it is never "not read").
export const homeCategories: readonly { value: HomeCategory; labelKey: string; emptyKey: string; notReadKey: string }[] = [
  { value: 'created', labelKey: 'main.home.created', emptyKey: 'main.home.emptyCreated', notReadKey: 'main.home.createdNotRead' },
  { value: 'broadcast', labelKey: 'main.home.broadcast', emptyKey: 'main.home.emptyBroadcast', notReadKey: 'main.home.createdNotRead' },
  { value: 'favorite', labelKey: 'main.home.favorite', emptyKey: 'main.home.emptyFavorite', notReadKey: 'main.home.favoriteNotRead' },
]

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

// A count the reply carries: the length of a list it sends, else a count field; none when it has neither.
export function replyCount(list: unknown, count: unknown): number | null {
  if (Array.isArray(list)) return list.length
  return typeof count === 'number' && Number.isInteger(count) && count >= 0 ? count : null
}

export function cardFromOwnEvent(event: OwnEvent): EventCard {
  const extra = event as unknown as Record<string, unknown>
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
    teamCount: replyCount(extra.teams, extra.teamCount),
    matchCount: replyCount(extra.matchs, extra.matchCount),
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
    teamCount: null,
    matchCount: null,
  }
}

export function cardStatusLabel(status: number): string {
  switch (status) {
    case 0:
      return t('main.card.notStarted')
    case 1:
      return t('main.card.running')
    case 2:
      return t('main.card.ended')
    default:
      return t('main.card.unknownStatus')
  }
}

// The search keeps a card when its name or short name holds the trimmed text.
export function filterCards(cards: readonly EventCard[], search: string): EventCard[] {
  const needle = search.trim()
  if (!needle) return cards.slice()
  return cards.filter((card) => card.name.includes(needle) || card.short_name.includes(needle))
}

export function emptyText(category: HomeCategory, search: string): string {
  if (search.trim()) return t('main.home.noMatch')
  const found = homeCategories.find((item) => item.value === category)
  return found ? t(found.emptyKey) : ''
}

export function notReadKey(category: HomeCategory): string {
  return (homeCategories.find((item) => item.value === category) ?? homeCategories[0]).notReadKey
}

export function ownEventsFromReply(reply: unknown): OwnEvent[] {
  const list = reply && typeof reply === 'object' ? (reply as { list?: unknown }).list : undefined
  return Array.isArray(list) ? list.filter((item): item is OwnEvent => !!item && typeof item === 'object') : []
}
