// The output and editing scene a user last had, kept in page storage per user so the next start resumes them.
import { accountStorageKey } from '@/cloud/account-storage'
import type { LiveStorage } from './deps'
import { isRecord, toNumber } from './types'

export interface SceneChoice {
  output?: number
  editing?: number
}

// The user's own key, as every piece of account state in page storage has; null without a user id.
export function lastScenesKey(owner: number | undefined): string | null {
  return accountStorageKey('live.lastScene', owner)
}

export function readLastScenes(storage: LiveStorage, owner: number | undefined): SceneChoice {
  const key = lastScenesKey(owner)
  if (key === null) return {}
  try {
    const raw = storage.getItem(key)
    const parsed: unknown = raw ? JSON.parse(raw) : null
    if (!isRecord(parsed)) return {}
    return { output: toNumber(parsed.output), editing: toNumber(parsed.editing) }
  } catch {
    return {}
  }
}

export function writeLastScenes(storage: LiveStorage, owner: number | undefined, choice: SceneChoice): void {
  const key = lastScenesKey(owner)
  if (key === null) return
  try {
    if (choice.output === undefined && choice.editing === undefined) storage.removeItem(key)
    else storage.setItem(key, JSON.stringify({ output: choice.output ?? null, editing: choice.editing ?? null }))
  } catch {
    // Full or unavailable storage only costs the resume at the next start.
  }
}

/** Each id falls back on its own: the stored one if the scene still exists, then the cloud's, then the first. */
export function chooseScenes(
  known: number[],
  stored: SceneChoice,
  cloud: { output?: unknown; editing?: unknown },
): SceneChoice {
  const pick = (...candidates: unknown[]): number | undefined => {
    for (const candidate of candidates) {
      const id = toNumber(candidate)
      if (id !== undefined && known.includes(id)) return id
    }
    return known[0]
  }
  return { editing: pick(stored.editing, cloud.editing), output: pick(stored.output, cloud.output) }
}
