// Starting a broadcast: take a live seat, load the user's cloud scenes, start the director console, send it
// every scene and the broadcast's settings, follow the live room, and hide the main window. Listeners are
// installed once per page and act on whichever broadcast is current when they fire.
import { createLiveContext, type LiveContext } from './context'
import { handleConsoleEvent } from './console-events'
import type { CloudSocketLike, LiveDeps } from './deps'
import { classifyStartFailure } from './failures'
import { resolveFileAddress } from './images'
import { chooseScenes, readLastScenes } from './last-scenes'
import { setStageOverride } from './match-feed'
import { toLiveScenes } from './records'
import { handleRoomMessage } from './room-messages'
import { findMaterialAnywhere } from './state'
import { isRecord, toNumber, toPositiveInt, type JsonRecord } from './types'

export const liveTexts = {
  pleaseLogin: 'live.pleaseLogin',
  noLivePermission: 'live.noLivePermission',
  directorInitFailed: 'live.directorInitFailed',
  liveRunningTitle: 'live.liveRunningTitle',
  liveRunningBody: 'live.liveRunningBody',
  liveRunningCancel: 'live.liveRunningCancel',
  forceExitLive: 'live.forceExitLive',
  forceExitLiveDone: 'live.forceExitLiveDone',
  forceExitLiveFailed: 'live.forceExitLiveFailed',
  pcCertRequiredTitle: 'live.pcCertRequiredTitle',
  pcCertRequiredBody: 'live.pcCertRequiredBody',
  pcCertRequiredConfirm: 'live.pcCertRequiredConfirm',
}

export const livePaths = {
  checkLiveAuth: '/user/creator/checkliveauth',
  forceExit: '/user/creator/forcetoexitview',
  initDirector: '/user/creator/init',
  liveInit: '/user/live/init',
  cameraPermission: '/user/live/remote/camera/permission',
}

/** The console's hello names this client; the media server says hello too and must not count. */
export const consoleClientName = 'velko-studio'

export class ConsoleNotConnected extends Error {
  constructor() {
    super('the director console did not connect')
  }
}

export interface LiveDirector {
  open(): Promise<void>
  context: LiveContext
}

export function createLiveDirector(deps: LiveDeps): LiveDirector {
  const context = createLiveContext(deps)
  // Each waiter learns whether the console said hello (true) or exited first (false).
  const connectionWaiters = new Set<(connected: boolean) => void>()

  // The broadcast belongs to the account that started it: after a sign-out its room socket must neither
  // reconnect with no token nor follow the old rooms for the next person, and no room message may still
  // drive the console or the match.
  function endForSignOut(): void {
    const { state } = context
    const socket = state.socket
    state.socket = undefined
    socket?.disconnect()
    context.sync.clearPending()
    state.rooms.clear()
    state.scenes = []
    state.localSceneIds.clear()
    state.pendingLocalScenes.clear()
    state.deletedLocalScenes.clear()
    state.sentSwitches = []
    state.outputSceneId = undefined
    state.editingSceneId = undefined
    state.viewId = 0
    state.anchorId = undefined
    state.userId = undefined
    state.currentMatchId = undefined
    state.lastPushedMatchId = undefined
    state.stageOverride = undefined
    void context.seat.release()
  }
  deps.account.onSignOut?.(endForSignOut)

  async function installConnectionListeners(): Promise<void> {
    const { installed } = context.state
    if (installed.connection) return
    installed.connection = true
    // Listening before the console starts: a console that says hello within milliseconds is not missed.
    await deps.host.listen('director:connected', (payload) => {
      if (!isRecord(payload) || payload.client !== consoleClientName) return
      context.state.consoleConnected = true
      for (const wake of connectionWaiters) wake(true)
    })
  }

  function installExitListener(): Promise<void> {
    const { installed } = context.state
    if (installed.exited) return Promise.resolve()
    installed.exited = true
    return deps.host
      .listen('director:exited', () => {
        const { state } = context
        state.consoleConnected = false
        // A console that exits before its hello will never say it: the start need not wait out the time.
        for (const wake of connectionWaiters) wake(false)
        // A scorekeeper window closed with the console cannot leave its room: leave it here, and forget
        // it, or the next broadcast's socket would subscribe to it again.
        if (state.rooms.size > 0) {
          state.socket?.send({ action: 'unsubscribe', rooms: [...state.rooms] })
          state.rooms.clear()
        }
        context.sync.clearPending()
        context.sources.stopAll().catch(() => undefined)
        void context.seat.release()
      })
      .then(() => undefined)
  }

  async function installConsoleListeners(): Promise<void> {
    const { installed } = context.state
    if (installed.console) return
    installed.console = true
    await Promise.all([
      deps.host.listen('director:event', (payload) => void handleConsoleEvent(context, payload)),
      deps.host.listen('director:cmd-result', (payload) => context.sources.handleCommandResult(payload)),
      deps.host.listen('designer-material-saved', (payload) => void onDesignerSaved(payload)),
    ])
  }

  async function onDesignerSaved(payload: unknown): Promise<void> {
    if (!isRecord(payload) || !isRecord(payload.doc)) return
    const id = toNumber(payload.id)
    if (id === undefined) return
    const found = findMaterialAnywhere(context.state, id)
    if (!found) return
    const before = found.material.content
    try {
      found.material.content = JSON.stringify(deps.converters.docToSceneContent(payload.doc))
      await context.saves.save(found.material)
    } catch {
      if (found.material.content !== before) found.material.content = before
    }
    await context.sync.resyncNow(found.scene.id).catch(() => undefined)
  }

  async function installMatchListeners(): Promise<void> {
    const { installed } = context.state
    if (installed.match) return
    installed.match = true
    const { state } = context
    await Promise.all([
      deps.host.listen('match:current-changed', (payload) => {
        if (isRecord(payload)) void context.feed.follow(payload.matchId)
      }),
      deps.host.listen('match:current-query', () => {
        if (state.currentMatchId !== undefined) void deps.match.announceCurrentMatch(state.currentMatchId)
      }),
      deps.host.listen('match:data-changed', (payload) => {
        if (!isRecord(payload)) return
        const matchId = toPositiveInt(payload.matchId)
        if (matchId === undefined) return
        if (state.currentMatchId === undefined) state.currentMatchId = matchId
        else if (state.currentMatchId !== matchId) return
        if (payload.kind === 'stage') setStageOverride(state, deps.match, matchId, payload.stage)
        void context.feed.push()
      }),
      deps.host.listen('director:wss-room', (payload) => {
        if (!isRecord(payload)) return
        const rooms = (Array.isArray(payload.rooms) ? payload.rooms : []).filter(
          (room): room is string => typeof room === 'string' && room !== '',
        )
        if (rooms.length === 0) return
        const action = typeof payload.action === 'string' ? payload.action : 'subscribe'
        for (const room of rooms) {
          if (action === 'unsubscribe') state.rooms.delete(room)
          else state.rooms.add(room)
        }
        state.socket?.send({ action, rooms })
      }),
    ])
  }

  /** Resolves true once the console is connected, false when it exits or the wait runs out first. */
  function waitForConsole(timeoutMs: number): Promise<boolean> {
    if (context.state.consoleConnected) return Promise.resolve(true)
    return new Promise((resolve) => {
      const done = (connected: boolean) => {
        clearTimeout(timer)
        connectionWaiters.delete(done)
        resolve(connected)
      }
      const timer = setTimeout(() => done(false), timeoutMs)
      connectionWaiters.add(done)
    })
  }

  /** What a start has set going, so that a failure part-way stops exactly that. */
  interface StartProgress {
    consoleStarted: boolean
    socket?: CloudSocketLike
  }

  async function start(progress: StartProgress): Promise<void> {
    const { state } = context
    const auth = await deps.rest.post<JsonRecord>(livePaths.checkLiveAuth, { system: 'pc' })
    if (!isRecord(auth) || auth.seat_id === undefined || auth.seat_id === null || auth.seat_id === '') {
      deps.ui.toast('warning', deps.ui.t(liveTexts.noLivePermission))
      return
    }
    await installExitListener()
    context.seat.start(auth.seat_id, auth.heartbeat_interval)

    const init = await deps.rest.get<JsonRecord>(livePaths.initDirector, { quiet: true })
    const live = await deps.rest.get<JsonRecord>(livePaths.liveInit, { quiet: true })
    const view = isRecord(live) ? live : {}
    state.scenes = toLiveScenes(view.scenes)
    state.viewId = toPositiveInt(view.room_id) ?? 0
    state.anchorId = isRecord(init) && isRecord(init.anchor) ? toPositiveInt(init.anchor.id) : undefined
    state.userId = toNumber(deps.account.user()?.id)

    await installConsoleListeners()
    await installMatchListeners()

    const builds = state.scenes.map((scene) => context.sync.build(scene))
    // Builds that fail must not reject before anyone awaits them.
    builds.forEach((build) => build.payload.catch(() => undefined))

    await installConnectionListeners()
    await deps.host.invoke('director_start')
    progress.consoleStarted = true
    if (!(await waitForConsole(deps.settings.connectWaitMs))) {
      // The failure path stops the console that never spoke, which keeps a twin from appearing at the
      // next press.
      throw new ConsoleNotConnected()
    }

    context.sources.sendHostList().catch(() => undefined)

    for (const build of builds) {
      const action = await build.payload
      if (build.isNewest()) await context.send(action)
    }

    const known = state.scenes.map((scene) => scene.id)
    const stored = readLastScenes(deps.storage, state.userId ?? state.viewId)
    const choice = chooseScenes(known, stored, { output: view.output_scene_id, editing: view.editing_scene_id })
    if (choice.editing !== undefined) {
      state.editingSceneId = choice.editing
      await context.send({ cmd: 'scene_edit', id: String(choice.editing) })
    }
    if (choice.output !== undefined) {
      state.outputSceneId = choice.output
      await context.send({ cmd: 'scene_switch', id: String(choice.output) })
    }
    await context.sources.reconcileLiveStreams(state.scenes)

    const user = deps.account.user()
    const permission = await deps.rest
      .get<JsonRecord>(livePaths.cameraPermission, { quiet: true })
      .catch(() => undefined)
    await context.send({ cmd: 'set_lang', lang: deps.locale() || 'zh-cn' })
    await context.send({ cmd: 'set_certified', certified: view.certified === true })
    await context.send({ cmd: 'set_avatar', url: resolveFileAddress(user?.avatar, deps.settings.fileOrigin) ?? '' })
    await context.send({ cmd: 'set_pro_certified', pro_certified: isRecord(permission) && permission.allowed === true })

    await chooseMatch(view.match_id)

    state.socket?.disconnect()
    // Only the current broadcast's socket speaks: a replaced or signed-out one is ignored to its last message.
    const current = () => state.socket === socket
    const socket = deps.createSocket(
      (type, data) => {
        if (current()) void handleRoomMessage(context, type, data)
      },
      {
        onWebRtcSignal: (data) => {
          if (current()) context.sources.onSourceSignal(data)
        },
        onConnected: () => {
          if (current() && state.rooms.size > 0) socket.send({ action: 'subscribe', rooms: [...state.rooms] })
        },
      },
    )
    state.socket = socket
    progress.socket = socket
    socket.connect()

    // A console that left during the start must not leave the user without a window.
    if (state.consoleConnected) await deps.host.invoke('hide_main_window')
  }

  async function chooseMatch(cloudMatchId: unknown): Promise<void> {
    const { state } = context
    const fromCloud = toPositiveInt(cloudMatchId)
    if (fromCloud !== undefined) {
      state.currentMatchId = fromCloud
      await deps.match.announceCurrentMatch(fromCloud)
      await context.feed.push()
      return
    }
    const stored = toPositiveInt(deps.match.getStoredMatchId())
    if (stored !== undefined) {
      state.currentMatchId = stored
      await context.feed.push()
      return
    }
    state.currentMatchId = undefined
    deps.storage.removeItem('live.currentMatchId')
  }

  function reportFailure(error: unknown): void {
    const { ui } = deps
    const failure = classifyStartFailure(error)
    if (failure.kind === 'live-running') {
      ui.confirmDanger({
        title: ui.t(liveTexts.liveRunningTitle),
        body: failure.message || ui.t(liveTexts.liveRunningBody),
        confirmText: ui.t(liveTexts.forceExitLive),
        cancelText: ui.t(liveTexts.liveRunningCancel),
        onConfirm: async () => {
          try {
            await deps.rest.post(livePaths.forceExit, { system: 'pc' })
            ui.toast('success', ui.t(liveTexts.forceExitLiveDone))
          } catch {
            ui.toast('error', ui.t(liveTexts.forceExitLiveFailed))
          }
        },
      })
    } else if (failure.kind === 'certification') {
      ui.alert({
        title: ui.t(liveTexts.pcCertRequiredTitle),
        body: failure.message || ui.t(liveTexts.pcCertRequiredBody),
        confirmText: ui.t(liveTexts.pcCertRequiredConfirm),
      })
    } else {
      ui.toast('error', ui.t(liveTexts.directorInitFailed))
    }
  }

  return {
    context,
    async open() {
      if (!deps.account.signedIn()) {
        deps.ui.toast('warning', deps.ui.t(liveTexts.pleaseLogin))
        deps.ui.navigate('/login')
        return
      }
      const progress: StartProgress = { consoleStarted: false }
      try {
        await start(progress)
      } catch (error) {
        // Without its seat the broadcast cannot go on: a console already started would be left without a
        // broadcast behind it, and a new room socket would drive it.
        if (progress.socket) {
          progress.socket.disconnect()
          if (context.state.socket === progress.socket) context.state.socket = undefined
        }
        if (progress.consoleStarted) await deps.host.invoke('director_stop').catch(() => undefined)
        await context.seat.release()
        reportFailure(error)
      }
    },
  }
}
