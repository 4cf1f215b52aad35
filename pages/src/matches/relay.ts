// Page-to-page relays: an event raised here reaches every window, this one included.
import { invoke, listen, type Unlisten } from '@/bridge'

export type { Unlisten }

export function relayToAll(channel: string, data: unknown = null): Promise<void> {
  return invoke('emit_to_all_renderer', { channel, data }).then(
    () => undefined,
    () => undefined, // a lost relay only means another window learns of the change later
  )
}

export function onRelayed(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  return listen(event, handler)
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
