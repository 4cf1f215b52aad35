// The live director's parts wired together once per page; every handler receives this one context and
// reads the broadcast that is current when it runs.
import { endingCall, type LiveDeps, type LiveSources } from './deps'
import { createImageInliner, type ImageInliner } from './images'
import { writeLastScenes } from './last-scenes'
import { createMatchFeed, type MatchFeed } from './match-feed'
import { createMaterialSaves, type MaterialSaves } from './material-saves'
import { createSceneSync, type SceneSync } from './scene-sync'
import { createSeatKeeper, type SeatKeeper } from './seat'
import { createBroadcastState, type BroadcastState } from './state'
import type { DirectorAction } from './types'

export const liveSeatLost = {
  title: 'live.liveSeatLostTitle',
  body: 'live.liveSeatLostBody',
  confirm: 'live.liveSeatLostConfirm',
}

export interface LiveContext {
  deps: LiveDeps
  state: BroadcastState
  inliner: ImageInliner
  sync: SceneSync
  saves: MaterialSaves
  feed: MatchFeed
  seat: SeatKeeper
  sources: LiveSources
  /** Sends one console action; resolves to its command number. */
  send(action: DirectorAction): Promise<unknown>
  storeLastScenes(): void
}

export function createLiveContext(deps: LiveDeps): LiveContext {
  const state = createBroadcastState()
  const send = (action: DirectorAction) => deps.host.invoke('director_send_cmd', { action })
  const inliner = createImageInliner({
    fetchImage: deps.fetchImage,
    maxImageBytes: deps.settings.imageMaxBytes,
    maxTotalBytes: deps.settings.imageCacheBytes,
  })
  const sources = deps.sources({ deps, state, send })
  const context: LiveContext = {
    deps,
    state,
    inliner,
    send,
    sources,
    sync: createSceneSync({
      state,
      converters: deps.converters,
      inliner,
      sources,
      send,
      defaultDelayMs: deps.settings.resyncDelayMs,
    }),
    saves: createMaterialSaves(deps.rest, () => (deps.account.signedIn() ? deps.account.user()?.id || undefined : undefined)),
    feed: createMatchFeed({ state, rest: deps.rest, match: deps.match, inliner, fileOrigin: deps.settings.fileOrigin, send }),
    seat: createSeatKeeper(deps.rest, () => onSeatLost(context), () => endingCall(deps.settings, state)),
    storeLastScenes() {
      writeLastScenes(deps.storage, state.userId, {
        output: state.outputSceneId,
        editing: state.editingSceneId,
      })
    },
  }
  return context
}

/**
 * Another view took the seat. The console is stopped (quit, then ended when it stays), so the hidden main
 * window comes back and the alert is seen.
 */
function onSeatLost(context: LiveContext): void {
  const { deps } = context
  deps.host.invoke('director_stop').catch(() => undefined)
  deps.ui.alert({
    title: deps.ui.t(liveSeatLost.title),
    body: deps.ui.t(liveSeatLost.body),
    confirmText: deps.ui.t(liveSeatLost.confirm),
  })
}
