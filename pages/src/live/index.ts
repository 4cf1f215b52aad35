// The live director's public module: the hall starts a broadcast through `useLiveStore().startLive()`.
import { createLiveDirector, type LiveDirector } from './director'
import { liveDependencies } from './wiring'

export { useLiveStore } from './store'
export { liveMessages } from './messages'

let director: LiveDirector | undefined

/** Starts a broadcast; every failure ends in a text for the user, never in a rejection. */
export async function openLiveDirectorWindow(): Promise<void> {
  director ??= createLiveDirector(liveDependencies())
  await director.open()
}
