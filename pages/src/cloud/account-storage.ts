// Page storage that belongs to one account. Every window shares the page storage while the signed-in
// account changes under it, so what an account keeps there sits under a key of its own: the base name, "."
// and the user id. Only the signed-in account's key is read or written. The same account coming back finds
// its state, the next account finds none, and no window has to be open at a sign-out to clear anything
// (the host closes the tool windows with the console, before they hear of the sign-out).
//
// With no account (signed out, or signed in with a user id not known yet) there is no key: nothing is read
// and nothing is kept. A value kept under the bare base name by an earlier version cannot tell whose it
// was, so it is never read: handing it to whichever account signs in first could show one account's state
// to another, while ignoring it costs that account one choice made again.

let owner = 0

function positiveId(value: unknown): number {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  return typeof n === 'number' && Number.isInteger(n) && n > 0 ? n : 0
}

/** The account store names the account signed in to this window: its user id, or 0 for none. */
export function setStorageAccount(userId: unknown): void {
  owner = positiveId(userId)
}

/** The user id whose keys this window reads and writes; 0 when none. */
export function storageAccount(): number {
  return owner
}

/** The key of `base` for an account (by default the signed-in one), or null when there is none. */
export function accountStorageKey(base: string, userId: unknown = owner): string | null {
  const id = positiveId(userId)
  return id > 0 ? `${base}.${id}` : null
}

export type AccountStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>

function pageStorage(): AccountStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage
  } catch {
    return null
  }
}

/** The signed-in account's value of `base`; null with no account, no value or no usable storage. */
export function readAccountItem(base: string, storage: AccountStorage | null = pageStorage()): string | null {
  const key = accountStorageKey(base)
  if (!key || !storage) return null
  try {
    return storage.getItem(key)
  } catch {
    return null
  }
}

/**
 * Keeps `value` for the signed-in account (null removes it). With no account nothing is kept; full or
 * unusable storage keeps the value in the caller's memory only, which it already holds.
 */
export function writeAccountItem(base: string, value: string | null, storage: AccountStorage | null = pageStorage()): void {
  const key = accountStorageKey(base)
  if (!key || !storage) return
  try {
    if (value === null) storage.removeItem(key)
    else storage.setItem(key, value)
  } catch {
    // See above: the caller's copy in memory still holds it for this page.
  }
}
