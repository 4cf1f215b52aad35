// What a list or status read has come to. "Not answered yet", "answered" and "the newest read failed" are
// three things, and only an answer is a fact: a list that could not be read is never shown as an empty
// one, and a failed read keeps what was shown before and says it could not be read, with a retry.
//
// The status is a plain object so that it can live inside any store or reactive state; a page passes a
// reactive one (`reactive(unreadStatus())`) and reads its fields in the template.

export interface ReadStatus {
  known: boolean // the cloud (or the host) has answered at least once
  failed: boolean // the newest read failed; what was shown before stays
  reading: boolean // a read is under way
}

export type ReadOutcome = 'applied' | 'failed' | 'overtaken'

export interface ReadTracker {
  readonly status: ReadStatus
  // Runs one read; only the newest read's answer is applied, an older slow one is dropped. A failure of
  // the newest read marks the status failed and leaves the value to the caller (it keeps what it had).
  run<T>(read: () => Promise<T>, apply: (value: T) => void, failed?: (error: unknown) => void): Promise<ReadOutcome>
  // Drops the reads under way (the view that asked was left); what is known stays.
  drop(): void
  // Back to "not answered yet" (the account left, the thing read is another one); a read under way is dropped.
  forget(): void
}

export const unreadStatus = (): ReadStatus => ({ known: false, failed: false, reading: false })

export function createReadTracker(status: ReadStatus = unreadStatus()): ReadTracker {
  let latest = 0
  return {
    status,
    async run(read, apply, failed) {
      const ticket = ++latest
      status.reading = true
      try {
        const value = await read()
        if (ticket !== latest) return 'overtaken'
        apply(value)
        status.known = true
        status.failed = false
        return 'applied'
      } catch (error) {
        if (ticket !== latest) return 'overtaken'
        status.failed = true
        failed?.(error)
        return 'failed'
      } finally {
        if (ticket === latest) status.reading = false
      }
    },
    drop() {
      latest += 1
      status.reading = false
    },
    forget() {
      latest += 1
      status.known = false
      status.failed = false
      status.reading = false
    },
  }
}

export interface ReadView {
  waiting: boolean // nothing to show yet: show that it is being read
  empty: boolean // the answer is that there is none: the page's own "none" text
  notRead: boolean // say that it could not be read, with a retry, beside what is shown
}

// What a list shows for its read status and the number of entries it holds.
export function readView(status: ReadStatus, count: number): ReadView {
  return {
    waiting: !status.known && !status.failed,
    empty: status.known && !status.failed && count === 0,
    notRead: status.failed,
  }
}
