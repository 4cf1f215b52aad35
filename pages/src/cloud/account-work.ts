// Work a window holds for the signed-in account that must still reach the cloud with that account's token
// when it signs out, whichever window runs the sign-out (the scorer's presses waiting behind a slow cloud).
// A holding window cannot end its work at its own pace: the console's exit closes the tool windows part-way
// through a sign-out, and their pages with them. So every window follows which windows hold such work, and
// the window that signs out asks each holder to send what it holds at once. It goes on to the rest of the
// account's ending work once each holder has said its requests are out (the host finishes a request whose
// page has gone), or when the hand-off's time is up.
import { emitToAll, onAppEvent } from '@/shell/window-client'
import { resetOnAccountLeft } from './account-boundary'

export const accountWorkEvents = {
  /** {holder, held}: a holder holds work for the account, or no longer does. */
  held: 'account:work-held',
  /** {request}: a sign-out asks every holder to send its work now. */
  sendNow: 'account:work-send-now',
  /** {request, holder}: the holder's requests for that sign-out are out. */
  sent: 'account:work-sent',
} as const

const heldBy = new Set<string>()
const answered = new Set<(holder: string, request: string) => void>()
let following: Promise<void> | undefined

function field(payload: unknown, key: string): unknown {
  return typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[key] : undefined
}
const textField = (payload: unknown, key: string) => {
  const value = field(payload, key)
  return typeof value === 'string' ? value : ''
}

let nextId = 0
function uniqueId(): string {
  nextId += 1
  return `${Date.now().toString(36)}-${nextId}-${Math.random().toString(36).slice(2, 10)}`
}

// The work of an account that has left is gone with it: a holder whose window closed while holding must
// not keep the next account's sign-outs waiting for its answer.
resetOnAccountLeft(() => heldBy.clear())

/** Follows which windows hold work for the account; every window runs it once, with its account's sync. */
export function followAccountWork(): Promise<void> {
  following ??= Promise.all([
    onAppEvent(accountWorkEvents.held, (payload) => {
      const holder = textField(payload, 'holder')
      if (!holder) return
      if (field(payload, 'held') === true) heldBy.add(holder)
      else heldBy.delete(holder)
    }),
    onAppEvent(accountWorkEvents.sent, (payload) => {
      const holder = textField(payload, 'holder')
      const request = textField(payload, 'request')
      for (const wake of [...answered]) wake(holder, request)
    }),
  ]).then(
    () => undefined,
    (error: unknown) => {
      following = undefined
      throw error
    },
  )
  return following
}

/**
 * Asks every window that holds work for the account to send it now, and resolves once each has answered
 * that its requests are out, or after `limitMs` at most.
 */
export function sendHeldWork(limitMs: number): Promise<void> {
  const waiting = new Set(heldBy)
  if (waiting.size === 0) return Promise.resolve()
  const request = uniqueId()
  return new Promise<void>((resolve) => {
    const done = () => {
      clearTimeout(timer)
      answered.delete(wake)
      resolve()
    }
    const wake = (holder: string, answer: string) => {
      if (answer !== request) return
      waiting.delete(holder)
      if (waiting.size === 0) done()
    }
    const timer = setTimeout(done, limitMs)
    answered.add(wake)
    emitToAll(accountWorkEvents.sendNow, { request }).catch(done)
  })
}

export interface AccountWorkHolder {
  /** Whether the holder holds work now; the windows hear of each change. */
  setHeld(held: boolean): void
}

/**
 * A holder of work for the account in this window. `sendNow` starts at once whatever it still has waiting;
 * it is called when a sign-out asks while the holder holds work.
 */
export function holdAccountWork(sendNow: () => void): AccountWorkHolder {
  const holder = uniqueId()
  let held = false
  void onAppEvent(accountWorkEvents.sendNow, (payload) => {
    const request = textField(payload, 'request')
    if (!request) return
    if (held) sendNow()
    // The requests leave from promise chains started just now: a task later every one of them has been
    // handed to the host, ahead of this answer.
    setTimeout(() => void emitToAll(accountWorkEvents.sent, { request, holder }).catch(() => undefined), 0)
  }).catch(() => undefined)
  return {
    setHeld(next) {
      if (next === held) return
      held = next
      void emitToAll(accountWorkEvents.held, { holder, held }).catch(() => undefined)
    },
  }
}
