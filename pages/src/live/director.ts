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
  proPermissionNotRead: 'live.proPermissionNotRead',
  directorInitFailed: 'live.directorInitFailed',
  consoleExitedDuringStart: 'live.consoleExitedDuringStart',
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

/** A start given up part-way: its account signed out, or its console left after saying hello. */
export class StartAbandoned extends Error {
  constructor(readonly reason: 'signed-out' | 'console-exited') {
    super(`the start was abandoned: ${reason}`)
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
  const exitWaiters = new Set<() => void>()
  // From a successful `director_start` until the console's exit.
  let consoleRunning = false
  // What the console's exit set going in the cloud (outputs, relays, streams, seat), for a sign-out to await.
  let exitWork: Promise<void> = Promise.resolve()
  let currentRun: StartRun | undefined

  // The broadcast ends in the cloud with the token of the account that started it: a sign-out gives up a
  // start under way, stops the console, waits for its exit (which ends the outputs, relays and streams),
  // and releases the seat, all before the account is cleared. Whatever the exit did not end in time is
  // ended here.
  async function endBeforeSignOut(): Promise<void> {
    const run = currentRun
    if (run) {
      run.abandon(new StartAbandoned('signed-out'))
      await run.finished
    }
    if (consoleRunning) {
      const exited = whenExited(deps.settings.exitWaitMs)
      await deps.host.invoke('director_stop').catch(() => undefined)
      await exited
    }
    await exitWork
    await endInCloud()
  }

  // Ends the outputs, relays, streams and the seat in the cloud; a failure to end one does not keep the
  // others running.
  function endInCloud(): Promise<void> {
    return Promise.all([context.sources.stopAll().catch(() => undefined), context.seat.release()]).then(() => undefined)
  }
  deps.account.beforeSignOut?.(endBeforeSignOut)
  // Material edits still waiting for their turn leave while the account's token holds.
  deps.account.beforeSignOut?.(() => context.saves.drained())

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
        const saidHello = state.consoleConnected
        state.consoleConnected = false
        consoleRunning = false
        // A console that exits before its hello will never say it: the start need not wait out the time.
        for (const wake of connectionWaiters) wake(false)
        // One that leaves after its hello leaves a start under way with nobody to drive.
        if (saidHello) currentRun?.abandon(new StartAbandoned('console-exited'))
        // A scorekeeper window closed with the console cannot leave its room: leave it here, and forget
        // it, or the next broadcast's socket would subscribe to it again.
        if (state.rooms.size > 0) {
          state.socket?.send({ action: 'unsubscribe', rooms: [...state.rooms] })
          state.rooms.clear()
        }
        context.sync.clearPending()
        exitWork = endInCloud()
        for (const wake of [...exitWaiters]) wake()
      })
      .then(() => undefined)
  }

  /** Resolves once the console has exited, or when the wait runs out. */
  function whenExited(timeoutMs: number): Promise<void> {
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer)
        exitWaiters.delete(done)
        resolve()
      }
      const timer = setTimeout(done, timeoutMs)
      exitWaiters.add(done)
    })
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
        // The manager ends any match it lists: that does not make it the broadcast's match.
        if (state.currentMatchId === undefined && payload.kind !== 'status') state.currentMatchId = matchId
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

  /**
   * One press of start, for the account signed in at the press: what it has set going, so that a failure
   * or an abandon part-way stops exactly that. Every await of the start goes through `step`, which gives up
   * at once when the run is abandoned and checks afterwards that the account is still the one signed in.
   */
  interface StartRun {
    consoleStarted: boolean
    socket?: CloudSocketLike
    step<T>(work: Promise<T>): Promise<T>
    abandon(reason: StartAbandoned): void
    /** Settles once the start and its clean-up are over, whatever the outcome. */
    finished: Promise<void>
    finish(): void
  }

  function createStartRun(): StartRun {
    const accountUser = toNumber(deps.account.user()?.id)
    const stillSignedIn = () => deps.account.signedIn() && toNumber(deps.account.user()?.id) === accountUser
    let abandoned: StartAbandoned | undefined
    let raise!: (reason: StartAbandoned) => void
    const abandonedSignal = new Promise<never>((_resolve, reject) => (raise = reject))
    abandonedSignal.catch(() => undefined)
    let finish!: () => void
    const finished = new Promise<void>((resolve) => (finish = resolve))

    const run: StartRun = {
      consoleStarted: false,
      finished,
      finish,
      abandon(reason) {
        if (abandoned) return
        abandoned = reason
        raise(reason)
      },
      async step<T>(work: Promise<T>): Promise<T> {
        // A step given up on may still fail later; that failure concerns nobody.
        work.catch(() => undefined)
        let value: T
        try {
          value = await Promise.race([work, abandonedSignal])
        } catch (error) {
          if (!abandoned && !stillSignedIn()) run.abandon(new StartAbandoned('signed-out'))
          throw abandoned ?? error
        }
        // The account can also go without this page's sign-out (another window's, a lost sign-in).
        if (!abandoned && !stillSignedIn()) run.abandon(new StartAbandoned('signed-out'))
        if (abandoned) throw abandoned
        return value
      },
    }
    return run
  }

  async function start(run: StartRun): Promise<void> {
    const { state } = context
    const { step } = run
    // Everything this start sets going (the seat first) is ended for this account.
    state.account = deps.account.generation()
    const auth = await step(deps.rest.post<JsonRecord>(livePaths.checkLiveAuth, { system: 'pc' }))
    if (!isRecord(auth) || auth.seat_id === undefined || auth.seat_id === null || auth.seat_id === '') {
      deps.ui.toast('warning', deps.ui.t(liveTexts.noLivePermission))
      return
    }
    await step(installExitListener())
    context.seat.start(auth.seat_id, auth.heartbeat_interval)

    const init = await step(deps.rest.get<JsonRecord>(livePaths.initDirector, { quiet: true }))
    const live = await step(deps.rest.get<JsonRecord>(livePaths.liveInit, { quiet: true }))
    const view = isRecord(live) ? live : {}
    state.scenes = toLiveScenes(view.scenes)
    state.viewId = toPositiveInt(view.room_id) ?? 0
    state.anchorId = isRecord(init) && isRecord(init.anchor) ? toPositiveInt(init.anchor.id) : undefined
    state.userId = toNumber(deps.account.user()?.id)

    await step(installConsoleListeners())
    await step(installMatchListeners())

    const builds = state.scenes.map((scene) => context.sync.build(scene))
    // Builds that fail must not reject before anyone awaits them.
    builds.forEach((build) => build.payload.catch(() => undefined))

    await step(installConnectionListeners())
    // Asked for, the console counts as started: a start given up while the host starts it still stops it.
    run.consoleStarted = true
    consoleRunning = true
    const starting = deps.host.invoke('director_start').catch((error: unknown) => {
      consoleRunning = false
      throw error
    })
    try {
      await step(starting)
    } catch (error) {
      if (!(error instanceof StartAbandoned)) run.consoleStarted = false
      throw error
    }
    if (!(await step(waitForConsole(deps.settings.connectWaitMs)))) {
      // The failure path stops the console that never spoke, which keeps a twin from appearing at the
      // next press.
      throw new ConsoleNotConnected()
    }

    context.sources.sendHostList().catch(() => undefined)

    for (const build of builds) {
      const action = await step(build.payload)
      if (build.isNewest()) await step(context.send(action))
    }

    const known = state.scenes.map((scene) => scene.id)
    const stored = readLastScenes(deps.storage, state.userId)
    const choice = chooseScenes(known, stored, { output: view.output_scene_id, editing: view.editing_scene_id })
    if (choice.editing !== undefined) {
      state.editingSceneId = choice.editing
      await step(context.send({ cmd: 'scene_edit', id: String(choice.editing) }))
    }
    if (choice.output !== undefined) {
      state.outputSceneId = choice.output
      await step(context.send({ cmd: 'scene_switch', id: String(choice.output) }))
    }
    await step(context.sources.reconcileLiveStreams(state.scenes))

    const user = deps.account.user()
    // A permission that could not be read is not "not allowed": the console is not told either way, and the
    // user hears that it could not be read.
    const notRead = Symbol('not read')
    const permission = await step(
      deps.rest.get<JsonRecord>(livePaths.cameraPermission, { quiet: true }).catch(() => notRead),
    )
    await step(context.send({ cmd: 'set_lang', lang: deps.locale() || 'zh-cn' }))
    await step(context.send({ cmd: 'set_certified', certified: view.certified === true }))
    await step(context.send({ cmd: 'set_avatar', url: resolveFileAddress(user?.avatar, deps.settings.fileOrigin) ?? '' }))
    if (permission === notRead) deps.ui.toast('warning', deps.ui.t(liveTexts.proPermissionNotRead))
    else await step(context.send({ cmd: 'set_pro_certified', pro_certified: isRecord(permission) && permission.allowed === true }))

    await chooseMatch(run, view.match_id)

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
    run.socket = socket
    socket.connect()

    // A console that left during the start must not leave the user without a window.
    if (state.consoleConnected) await step(deps.host.invoke('hide_main_window'))
  }

  async function chooseMatch(run: StartRun, cloudMatchId: unknown): Promise<void> {
    const { state } = context
    const fromCloud = toPositiveInt(cloudMatchId)
    if (fromCloud !== undefined) {
      state.currentMatchId = fromCloud
      await run.step(Promise.resolve(deps.match.announceCurrentMatch(fromCloud)))
      await run.step(context.feed.push())
      return
    }
    const stored = toPositiveInt(deps.match.getStoredMatchId())
    if (stored !== undefined) {
      state.currentMatchId = stored
      await run.step(context.feed.push())
      return
    }
    state.currentMatchId = undefined
    deps.match.forgetStoredMatch()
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
          } catch (error) {
            if (!deps.rest.toldUser(error)) ui.toast('error', ui.t(liveTexts.forceExitLiveFailed))
          }
        },
      })
    } else if (failure.kind === 'certification') {
      ui.alert({
        title: ui.t(liveTexts.pcCertRequiredTitle),
        body: failure.message || ui.t(liveTexts.pcCertRequiredBody),
        confirmText: ui.t(liveTexts.pcCertRequiredConfirm),
      })
    } else if (!deps.rest.toldUser(error)) {
      // A cloud failure the client already showed is not told twice.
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
      const run = createStartRun()
      currentRun = run
      try {
        await start(run)
      } catch (error) {
        // Without its seat or its account the broadcast cannot go on: a console already started would be
        // left without a broadcast behind it, and a new room socket would drive it.
        if (run.socket) {
          run.socket.disconnect()
          if (context.state.socket === run.socket) context.state.socket = undefined
        }
        if (run.consoleStarted) await deps.host.invoke('director_stop').catch(() => undefined)
        await context.seat.release()
        if (!(error instanceof StartAbandoned)) reportFailure(error)
        // A sign-out needs no word; a console that left does: nothing else says the broadcast is not on.
        else if (error.reason === 'console-exited') deps.ui.toast('error', deps.ui.t(liveTexts.consoleExitedDuringStart))
      } finally {
        if (currentRun === run) currentRun = undefined
        run.finish()
      }
    },
  }
}
