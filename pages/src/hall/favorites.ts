// The event-square favourites kept in page storage: the signed-in account's last known set, shared by every
// window and kept across sign-outs for that account only. With no account nothing is kept.
import { readAccountItem, writeAccountItem } from '@/cloud/account-storage'

export const favoritesStorageKey = 'velko_plaza_favorites'

// Only the positive numbers of a stored array count; anything unreadable is an empty set.
export function parseFavorites(text: string | null | undefined): Set<number> {
  if (!text) return new Set()
  let parsed: unknown
  try {
    parsed = JSON.parse(text)
  } catch {
    return new Set()
  }
  if (!Array.isArray(parsed)) return new Set()
  return new Set(parsed.filter((item): item is number => typeof item === 'number' && Number.isInteger(item) && item > 0))
}

export function serializeFavorites(ids: Iterable<number>): string {
  return JSON.stringify(Array.from(ids))
}

// The cloud's list of favourite ids, read with the same rule as the stored copy.
export function favoriteIdsFromReply(reply: unknown): Set<number> {
  const ids = reply && typeof reply === 'object' ? (reply as { ids?: unknown }).ids : undefined
  return Array.isArray(ids) ? parseFavorites(JSON.stringify(ids)) : new Set()
}

export function readStoredFavorites(): Set<number> {
  return parseFavorites(readAccountItem(favoritesStorageKey))
}

// Storage full or unavailable: the in-memory set still holds the change for this page.
export function writeStoredFavorites(ids: Iterable<number>): void {
  writeAccountItem(favoritesStorageKey, serializeFavorites(ids))
}
