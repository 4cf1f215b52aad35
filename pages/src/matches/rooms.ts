// Live rooms of event-square events whose score data this account may follow. The cloud spells their keys
// in camelCase or snake_case; the pages always read camelCase.

export interface SubscribableRoom {
  plazaId: number
  eventId: number
  eventName: string
  eventCover: string
  publisherUserId: number
  publisherName: string
  roomId: number
  subscribeRoom: string
  matchId: number
  matchStatus: number
  matchTitle: string
}

const NUMBER_KEYS = ['plazaId', 'eventId', 'publisherUserId', 'roomId', 'matchId', 'matchStatus'] as const
const TEXT_KEYS = ['eventName', 'eventCover', 'publisherName', 'subscribeRoom', 'matchTitle'] as const

function snake(key: string): string {
  return key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`)
}

function read(item: Record<string, unknown>, key: string): unknown {
  return item[key] !== undefined ? item[key] : item[snake(key)]
}

export function toSubscribableRoom(item: Record<string, unknown>): SubscribableRoom {
  const room = {} as Record<string, number | string>
  for (const key of NUMBER_KEYS) {
    const value = read(item, key)
    room[key] = typeof value === 'number' && Number.isFinite(value) ? value : 0
  }
  for (const key of TEXT_KEYS) {
    const value = read(item, key)
    room[key] = typeof value === 'string' ? value : ''
  }
  return room as unknown as SubscribableRoom
}
