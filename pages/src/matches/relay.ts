// Page-to-page relays: an event raised here reaches every window, this one included.
import type { Unlisten } from '@/bridge'
import { emitToAll, onAppEvent } from '@/shell/window-client'

export type { Unlisten }

export function relayToAll(channel: string, data: unknown = null): Promise<void> {
  return emitToAll(channel, data).then(
    () => undefined,
    () => undefined, // a lost relay only means another window learns of the change later
  )
}

export function onRelayed(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  return onAppEvent(event, handler)
}

/**
 * Ties a listener whose registration resolves later to its owner's life: disposing before the
 * registration has resolved still removes the listener once it exists.
 */
export function ownedListener(registration: Promise<Unlisten>): () => void {
  let disposed = false
  let unlisten: Unlisten | null = null
  registration.then(
    (remove) => {
      if (disposed) remove()
      else unlisten = remove
    },
    () => undefined,
  )
  return () => {
    if (disposed) return
    disposed = true
    if (unlisten) unlisten()
  }
}
