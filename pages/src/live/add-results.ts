// The console answers an add action twice: `director_send_cmd` resolves to the command number, and the
// outcome comes later as "director:cmd-result" with that number. Nothing orders the two, so a result whose
// number is not registered yet is kept for a few seconds for an add registered just after.
import { isRecord, type JsonRecord } from './types'

export interface AddResult {
  ok: boolean
  /** The result's `data`, or an empty record. */
  data: JsonRecord
  error?: string
}

export type AddKind = 'output' | 'srt' | 'stream' | 'plaza' | 'relay' | 'webrtc'

interface PendingAdd {
  kind: AddKind
  settle(result: AddResult): void
}

export interface AddResults {
  /** Registers the outcome handler of a command; call it right after the send's answer, with no await between. */
  register(id: number, kind: AddKind, settle: (result: AddResult) => void): void
  /** Hands a console result to its pending add; true when one took it. */
  take(payload: unknown): boolean
  /** Fails every pending add (the console has gone) and forgets results kept for later. */
  failAll(): void
  pendingCount(kind?: AddKind): number
}

export const failedResult: AddResult = Object.freeze({ ok: false, data: {} }) as AddResult

export function readResult(payload: unknown): { id: number; result: AddResult } | undefined {
  if (!isRecord(payload)) return undefined
  const id = payload.id
  if (typeof id !== 'number' || !Number.isSafeInteger(id)) return undefined
  return {
    id,
    result: {
      ok: payload.ok === true,
      data: isRecord(payload.data) ? payload.data : {},
      ...(typeof payload.error === 'string' && payload.error ? { error: payload.error } : {}),
    },
  }
}

/** How long a result is awaited: one kept for an add not yet registered, or an add guarding its camera. */
export const resultWaitMs = 5000

export function createAddResults(keepMs = resultWaitMs): AddResults {
  const pending = new Map<number, PendingAdd>()
  const early = new Map<number, { result: AddResult; timer: ReturnType<typeof setTimeout> }>()

  function run(entry: PendingAdd, result: AddResult): void {
    try {
      entry.settle(result)
    } catch {
      // One add's handling must not stop the next result.
    }
  }

  return {
    register(id, kind, settle) {
      const entry = { kind, settle }
      const kept = early.get(id)
      if (kept) {
        clearTimeout(kept.timer)
        early.delete(id)
        run(entry, kept.result)
        return
      }
      pending.set(id, entry)
    },
    take(payload) {
      const read = readResult(payload)
      if (!read) return false
      const entry = pending.get(read.id)
      if (entry) {
        pending.delete(read.id)
        run(entry, read.result)
        return true
      }
      const previous = early.get(read.id)
      if (previous) clearTimeout(previous.timer)
      early.set(read.id, { result: read.result, timer: setTimeout(() => early.delete(read.id), keepMs) })
      return false
    },
    failAll() {
      const entries = [...pending.values()]
      pending.clear()
      for (const { timer } of early.values()) clearTimeout(timer)
      early.clear()
      for (const entry of entries) run(entry, failedResult)
    },
    pendingCount(kind) {
      if (!kind) return pending.size
      let count = 0
      for (const entry of pending.values()) if (entry.kind === kind) count++
      return count
    },
  }
}
