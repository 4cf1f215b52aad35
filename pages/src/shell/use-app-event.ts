// Listening to an application event for as long as a component is shown. The listener is in place only
// after a host round trip; a component removed before then still stops listening when it arrives.
import { onBeforeUnmount } from 'vue'
import type { Unlisten } from '@/bridge'
import { onAppEvent } from './window-client'

export function stopWhenGone(listening: Promise<Unlisten>): () => void {
  let gone = false
  let stop: Unlisten | undefined
  listening.then(
    (unlisten) => {
      if (gone) unlisten()
      else stop = unlisten
    },
    () => undefined,
  )
  return () => {
    gone = true
    stop?.()
  }
}

export function useAppEvent<T = unknown>(name: string, handler: (payload: T) => void): void {
  const stop = stopWhenGone(onAppEvent<T>(name, handler))
  onBeforeUnmount(stop)
}
