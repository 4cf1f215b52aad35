// Where the broadcast's sources and outputs (camera sources, plaza relays, pushes and their signalling) plug
// in. Until that module exists the broadcast runs without them: nothing to list, reconcile or stop, and no
// console event or room message of theirs is taken.
import type { LiveSources } from './deps'

export function createSourcesPlaceholder(): LiveSources {
  return {
    sendHostList: async () => undefined,
    reconcileLiveStreams: async () => undefined,
    reconcilePlazaRelays: async () => undefined,
    stopAll: async () => undefined,
    onSourceSignal: () => undefined,
    handleConsoleEvent: () => false,
    handleRoomMessage: () => false,
    handleCommandResult: () => undefined,
  }
}
