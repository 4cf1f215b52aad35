// The match shown on the broadcast, shared by every window through page storage, and the five events
// that carry the current match and match changes between the windows. The stored match is the signed-in
// account's own: the same account finds it again after a sign-out, the next one never sees it.
import { onRelayed, relayToAll, type Unlisten } from './relay'
import { readAccountItem, writeAccountItem } from '@/cloud/account-storage'

export const CURRENT_MATCH_KEY = 'live.currentMatchId'

export const MATCH_EVENTS = {
  currentChanged: 'match:current-changed',
  currentQuery: 'match:current-query',
  dataChanged: 'match:data-changed',
  directorMessage: 'director:match-message',
  wssRoom: 'director:wss-room',
} as const

// "status" carries the match's new `status`: from the competitions manager when it ends a match, and from
// the statistics window when a press of its own started it.
export type MatchChangeKind = 'record' | 'undo' | 'stage' | 'player' | 'color' | 'reset' | 'status'

export interface MatchDataChange {
  matchId: unknown
  kind: MatchChangeKind
  source: 'scorekeeper' | 'director' | 'games'
  stage?: string
  status?: number
  [key: string]: unknown
}

export type DirectorMatchMessageType =
  | 'syncMatchToView'
  | 'changeMatchStage'
  | 'addMatchRecord'
  | 'delMatchRecord'
  | 'changeMatchTeamColor'
  | 'updateMatchPlayer'

/** The whole part of a finite number above 0, else 0. */
export function wholeMatchId(value: unknown): number {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  return typeof n === 'number' && Number.isFinite(n) && n > 0 ? Math.trunc(n) : 0
}

export function getStoredMatchId(): number {
  return wholeMatchId(readAccountItem(CURRENT_MATCH_KEY))
}

export function storeMatchId(id: unknown): void {
  const whole = wholeMatchId(id)
  writeAccountItem(CURRENT_MATCH_KEY, whole > 0 ? String(whole) : null)
}

export function announceCurrentMatch(id: unknown): Promise<void> {
  storeMatchId(id)
  return relayToAll(MATCH_EVENTS.currentChanged, { matchId: wholeMatchId(id) })
}

export function queryCurrentMatch(): Promise<void> {
  return relayToAll(MATCH_EVENTS.currentQuery, null)
}

export function onCurrentMatchChanged(handler: (payload: { matchId: unknown } | null) => void): Promise<Unlisten> {
  return onRelayed(MATCH_EVENTS.currentChanged, (payload) => handler(payload as { matchId: unknown } | null))
}

export function onCurrentMatchQuery(handler: (payload: unknown) => void): Promise<Unlisten> {
  return onRelayed(MATCH_EVENTS.currentQuery, handler)
}

export function notifyMatchDataChanged(change: MatchDataChange): Promise<void> {
  const matchId = Number(change.matchId)
  return relayToAll(MATCH_EVENTS.dataChanged, { ...change, matchId: Number.isFinite(matchId) ? Math.trunc(matchId) : 0 })
}

export function onMatchDataChanged(handler: (change: MatchDataChange) => void): Promise<Unlisten> {
  return onRelayed(MATCH_EVENTS.dataChanged, (payload) => handler(payload as MatchDataChange))
}

export function relayDirectorMatchMessage(type: DirectorMatchMessageType | string, data: unknown): Promise<void> {
  return relayToAll(MATCH_EVENTS.directorMessage, { type, data })
}

export function onDirectorMatchMessage(handler: (message: { type: string; data: unknown }) => void): Promise<Unlisten> {
  return onRelayed(MATCH_EVENTS.directorMessage, (payload) => handler(payload as { type: string; data: unknown }))
}

export function requestWssRooms(action: 'subscribe' | 'unsubscribe', rooms: readonly unknown[]): Promise<void> {
  const names = rooms.filter((room): room is string => typeof room === 'string' && room.trim() !== '')
  if (names.length === 0) return Promise.resolve()
  return relayToAll(MATCH_EVENTS.wssRoom, { action, rooms: names })
}

export function onWssRoomRequest(
  handler: (request: { action: 'subscribe' | 'unsubscribe'; rooms: string[] }) => void,
): Promise<Unlisten> {
  return onRelayed(MATCH_EVENTS.wssRoom, (payload) => handler(payload as { action: 'subscribe' | 'unsubscribe'; rooms: string[] }))
}
