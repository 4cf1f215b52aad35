// The remote-control peer's state and rules: it answers the phone's offers, sends the placeholder or the
// shown window, and turns the phone's control requests into host commands. The page's store wires the
// real bridge, cloud client and canvases in; tests hand in fakes.
import { computed, ref, shallowRef } from 'vue'
import type { CloudSocket, SignalRecord } from '@/cloud/socket'
import { createSerialQueue, parseControlRequest, replies, sourceReply, type ControlRequest } from './control'
import { createLatestOnly } from './frames'
import type { RemoteMedia, VideoSource } from './media'
import { IDLE_PARAMS, STREAMING_PARAMS, WebRTCPeer, type PeerRole } from './peer'

export const STORE_NOT_READY = 'WebRTC 服务未初始化'
export const SOCKET_NOT_READY = 'WebSocket 服务未初始化'
export const DEFAULT_ROOM_ID = 'my_host'
// How long a phone that dropped off may take to come back before its capture stops. The engine reports
// "disconnected" about 5 s after the phone went and "failed" only some 10 s after that, if at all.
export const RECONNECT_GRACE_MS = 12_000

export type Unlisten = () => void

export interface RemoteHost {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>
  /** Resolves once the listener is in place. */
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>
  emitToAll(event: string, payload: unknown): Promise<void>
}

export interface RemoteDeps {
  host: RemoteHost
  /** A quiet cloud REST post; its failure is the caller's to ignore. */
  post(path: string, body: unknown): Promise<unknown>
  paths: { initConnection: string; exchangeIceCandidate: string }
  createPeer(role: PeerRole): WebRTCPeer
  media: RemoteMedia
  /** The error sent when the host lists no window and no screen. */
  noSourcesText(): string
  graceMs?: number
}

type Mode = 'idle' | 'streaming'

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value)

const failureText = (reason: unknown): string => (reason instanceof Error ? reason.message : String(reason))

export function createRemoteControl(deps: RemoteDeps) {
  const graceMs = deps.graceMs ?? RECONNECT_GRACE_MS
  const peer = shallowRef<WebRTCPeer | null>(null)
  const remoteStream = shallowRef<MediaStream | null>(null)
  const connectionState = ref<RTCIceConnectionState | 'closed'>('new')
  const remoteUserId = ref<number | null>(null)
  const current_room_id = ref(DEFAULT_ROOM_ID)
  const current_user_id = ref(0)
  const isDataChannelOpen = ref(false)
  const isConnected = computed(() => connectionState.value === 'connected')
  const canSendMessage = computed(() => isConnected.value && isDataChannelOpen.value)

  let socket: CloudSocket | null = null
  let placeholder: VideoSource | null = null
  let shown: VideoSource | null = null
  let mode: Mode = 'idle'
  // Bumped whenever a peer is replaced or closed: whatever the old one still raises, or a request of
  // its still finishes, checks this and leaves the current state alone.
  let generation = 0
  let graceTimer: ReturnType<typeof setTimeout> | null = null
  let stopFrames: Unlisten | null = null
  const enqueue = createSerialQueue()

  const socketConnected = (): boolean => socket !== null && socket.status() === 'connected'

  function requirePeer(): WebRTCPeer {
    if (!peer.value) throw new Error(STORE_NOT_READY)
    return peer.value
  }

  function cancelGrace(): void {
    if (graceTimer !== null) clearTimeout(graceTimer)
    graceTimer = null
  }

  const stopCapture = (): Promise<void> =>
    deps.host.invoke('stop_window_capture').then(
      () => undefined,
      () => undefined,
    )

  // Ends the peer and everything it sent. The capture is stopped in request order, after a switch that is
  // still starting it; the answer says whether a source was shown.
  function teardown(): boolean {
    generation++
    cancelGrace()
    peer.value?.close()
    peer.value = null
    const hadShown = shown !== null
    shown?.stop()
    shown = null
    placeholder?.stop()
    placeholder = null
    mode = 'idle'
    isDataChannelOpen.value = false
    return hadShown
  }

  function attachWssClient(next: CloudSocket | null): void {
    socket = next
  }

  function joinRoom(): void {
    if (!socketConnected()) throw new Error(SOCKET_NOT_READY)
  }

  function initialize(userId: number, roomId: string = DEFAULT_ROOM_ID, role: PeerRole = 'receiver'): void {
    if (teardown()) void enqueue(stopCapture)
    const mine = generation
    current_user_id.value = userId
    current_room_id.value = roomId
    placeholder = deps.media.placeholder()
    const created = deps.createPeer(role)
    peer.value = created
    const live = (): boolean => generation === mine
    created.setOnIceCandidate((candidate) => {
      if (live()) sendCandidate(candidate)
    })
    created.setOnConnectionStateChange((state) => {
      if (live()) onIceState(state)
    })
    created.setOnTrack((event) => {
      if (live()) remoteStream.value = event.streams[0] ?? null
    })
    created.setOnDataChannelMessage((data) => {
      if (live()) onControlMessage(data, mine)
    })
    created.setOnDataChannelOpen(() => {
      if (live()) isDataChannelOpen.value = true
    })
    created.setOnDataChannelClose(() => {
      if (live()) isDataChannelOpen.value = false
    })
    joinRoom()
  }

  function sendCandidate(candidate: RTCIceCandidate): void {
    if (!socketConnected()) return
    const body = {
      type: 'candidate',
      from_user_id: current_user_id.value,
      target_user_id: remoteUserId.value ?? 0,
      iceData: {
        candidate: candidate.candidate,
        sdpMid: candidate.sdpMid ?? '',
        sdpMLineIndex: candidate.sdpMLineIndex ?? 0,
        usernameFragment: candidate.usernameFragment ?? '',
      },
    }
    deps.post(deps.paths.exchangeIceCandidate, body).catch(() => undefined)
  }

  function onIceState(state: RTCIceConnectionState): void {
    connectionState.value = state
    if (state === 'connected' || state === 'completed') {
      cancelGrace()
      // A reconnect mid-stream keeps the stream's bitrate, not the idle one.
      if (state === 'connected') void peer.value?.setSenderParams(mode === 'streaming' ? STREAMING_PARAMS : IDLE_PARAMS)
    } else if (state === 'disconnected') {
      void deps.host.emitToAll('remoteCameraChanged', { state: 'disconnected' }).catch(() => undefined)
      if (graceTimer === null) {
        const mine = generation
        graceTimer = setTimeout(() => {
          graceTimer = null
          void enqueue(async () => void (await stopShowing(mine)))
        }, graceMs)
      }
    } else if (state === 'failed' || state === 'closed') {
      cancelGrace()
      const mine = generation
      void enqueue(async () => void (await stopShowing(mine)))
    }
  }

  async function handleWssSignal(signal: SignalRecord): Promise<void> {
    if (!socketConnected()) return
    const type = signal.type
    const from = Number(signal.from_user_id)
    try {
      if (type === 'user-joined') {
        const current = peer.value
        if (!current || !current.isIdle()) return
        remoteUserId.value = from
        current.initialize()
        await current.createOffer()
      } else if (type === 'offer') {
        const current = peer.value
        if (!current || !current.isIdle() || !placeholder) return
        const mine = generation
        const sdp = isRecord(signal.data) && typeof signal.data.sdp === 'string' ? signal.data.sdp : ''
        current.initialize()
        remoteUserId.value = from
        current.addLocalStream(placeholder.stream)
        const answer = await current.handleOfferAndCreateAnswer(sdp)
        if (!answer || generation !== mine) return
        const body = {
          type: 'answer',
          from_user_id: current_user_id.value,
          target_user_id: remoteUserId.value ?? 0,
          data: { sdp: answer.sdp, type: 'answer' },
        }
        await deps.post(deps.paths.initConnection, body).catch(() => undefined)
      } else if (type === 'answer') {
        if (from === current_user_id.value) return
        const sdp = isRecord(signal.data) && typeof signal.data.sdp === 'string' ? signal.data.sdp : ''
        await requirePeer().handleAnswer(sdp)
      } else if (type === 'candidate') {
        if (isRecord(signal.iceData)) await requirePeer().addIceCandidate(signal.iceData as RTCIceCandidateInit)
      }
    } catch {
      // A signal that cannot be applied leaves the peer as it was; the phone offers again.
    }
  }

  // The handler the cloud socket calls with the own app's signals: every offer starts a fresh peer.
  function onMainSignal(signal: SignalRecord): void {
    try {
      if (signal.type === 'offer') initialize(Number(signal.from_user_id), DEFAULT_ROOM_ID, 'receiver')
    } catch {
      return
    }
    void handleWssSignal(signal)
  }

  function reply(mine: number, text: string): void {
    if (generation === mine) peer.value?.sendTextMessage(text)
  }

  function onControlMessage(data: unknown, mine: number): void {
    const request = parseControlRequest(data)
    if (request) void enqueue(() => runControl(request, mine))
  }

  async function showSource(windowId: string, mine: number): Promise<void> {
    await stopCapture()
    let next: VideoSource | null = null
    try {
      next = deps.media.shownSource()
      await deps.host.invoke('start_window_capture', { windowId, fps: 15 })
      if (generation !== mine) {
        next.stop()
        await stopCapture()
        return
      }
      shown?.stop()
      shown = next
      await requirePeer().replaceLocalStream(next.stream)
      mode = 'streaming'
      await requirePeer().setSenderParams(STREAMING_PARAMS)
      reply(mine, replies.added(windowId))
    } catch {
      if (next && shown !== next) next.stop()
      reply(mine, replies.addFailed(windowId))
    }
  }

  // Back to the placeholder; true when a source was shown.
  async function stopShowing(mine: number): Promise<boolean> {
    if (generation !== mine || !shown) return false
    await stopCapture()
    if (generation !== mine || !shown) return false
    const current = peer.value
    try {
      if (current && placeholder) await current.replaceLocalStream(placeholder.stream)
      mode = 'idle'
      await current?.setSenderParams(IDLE_PARAMS)
    } catch {
      // The connection is gone; nothing is sent any more.
    }
    shown?.stop()
    shown = null
    mode = 'idle'
    return true
  }

  async function runControl(request: ControlRequest, mine: number): Promise<void> {
    if (generation !== mine) return
    const { invoke } = deps.host
    switch (request.type) {
      case 'get-all-windows-list': {
        let sources: unknown
        try {
          sources = await invoke('get_desktop_sources')
        } catch (reason) {
          reply(mine, replies.sourceListFailed(failureText(reason)))
          return
        }
        if (!Array.isArray(sources) || sources.length === 0) {
          reply(mine, replies.sourceListFailed(deps.noSourcesText()))
          return
        }
        const current = peer.value
        const fits = (text: string): boolean => (current ? current.fits(text) : true)
        for (const source of sources) reply(mine, sourceReply(source, sources.length, fits))
        return
      }
      case 'switch-float-window':
        await showSource(request.window_id, mine)
        return
      case 'close-float-window':
        if (await stopShowing(mine)) reply(mine, replies.closed())
        return
      case 'click-screen':
        await invoke('click_screen', { args: request.args }).catch(() => undefined)
        return
      case 'click-window': {
        const ok = await invoke('click_window', { args: request.args }).then((v) => v === true, () => false)
        reply(mine, replies.clicked(ok))
        return
      }
      case 'scroll-window': {
        const command = request.onWindow ? 'scroll_window' : 'scroll_screen'
        const ok = await invoke(command, { args: request.args }).then((v) => v === true, () => false)
        reply(mine, replies.scrolled(ok))
        return
      }
    }
  }

  // The shown source decodes off the main thread; only the newest frame waits behind the one in hand.
  const drawFrame = createLatestOnly(async (frame: string) => {
    await shown?.show(frame)
  })

  function listenWebRTCMessage(): Unlisten {
    if (stopFrames) return stopFrames
    // A capture that a previous copy of this page started (before a reload, say) has no viewer here.
    void enqueue(stopCapture)
    let stopped = false
    let unlisten: Unlisten | null = null
    const stop = (): void => {
      stopped = true
      unlisten?.()
      unlisten = null
      if (stopFrames === stop) stopFrames = null
    }
    stopFrames = stop
    deps.host
      .listen('window-capture-frame', (payload) => {
        if (!shown || !isRecord(payload)) return
        const frame = payload.frame
        if (typeof frame === 'string' && frame) drawFrame(frame)
      })
      .then(
        (done) => {
          // A stop that came while the listener was being installed still takes it down.
          if (stopped) done()
          else unlisten = done
        },
        () => undefined,
      )
    return stop
  }

  function close(): void {
    const hadPeer = peer.value !== null
    if (teardown() || hadPeer) void enqueue(stopCapture)
    remoteStream.value = null
    connectionState.value = 'closed'
    remoteUserId.value = null
    isDataChannelOpen.value = false
  }

  async function addLocalStream(stream: MediaStream): Promise<void> {
    requirePeer().addLocalStream(stream)
  }

  async function replaceLocalStream(stream: MediaStream): Promise<void> {
    await requirePeer().replaceLocalStream(stream)
  }

  function sendClickPosition(x: number, y: number): void {
    requirePeer().sendClickPosition(x, y)
  }

  function sendTextMessage(text: string): void {
    requirePeer().sendTextMessage(text)
  }

  return {
    remoteStream,
    connectionState,
    remoteUserId,
    current_room_id,
    current_user_id,
    isDataChannelOpen,
    isConnected,
    canSendMessage,
    attachWssClient,
    listenWebRTCMessage,
    handleWssSignal,
    onMainSignal,
    initialize,
    joinRoom,
    addLocalStream,
    replaceLocalStream,
    sendClickPosition,
    sendTextMessage,
    close,
  }
}

export type RemoteControl = ReturnType<typeof createRemoteControl>
