// One WebRTC connection to the phone: the PC answers the phone's offer, sends one video track and takes the
// phone's requests on the data channel "control". The connection constructor is handed in, so the rules
// run where no engine exists (tests).
import { normalizeRemoteSDP, raiseH264Levels } from './sdp'

export type PeerRole = 'initiator' | 'receiver'
export type PeerConnectionCtor = new (configuration?: RTCConfiguration) => RTCPeerConnection

export const PEER_NOT_READY = 'PeerConnection 未初始化'
export const EMPTY_ANSWER = 'Answer SDP 为空'
// What a data-channel message may weigh when the connection does not say: a larger one closes the channel
// without a word on either side.
export const DEFAULT_MAX_MESSAGE_SIZE = 65536

export interface SenderParams {
  maxBitrate: number
  maxFramerate: number
}

export const IDLE_PARAMS: SenderParams = { maxBitrate: 10_000, maxFramerate: 1 }
export const STREAMING_PARAMS: SenderParams = { maxBitrate: 1_000_000, maxFramerate: 15 }

export interface StreamStats {
  currentFrameRate: number
  currentKBitrate: number
  currentResolution: number
}

export interface PeerOptions {
  configuration?: RTCConfiguration
  /** ICE servers used when the configuration names none. */
  defaultIceServers?: RTCIceServer[]
  peerConnection?: PeerConnectionCtor
}

const BUSY_ICE_STATES = new Set<RTCIceConnectionState>(['connected', 'completed', 'checking'])

function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length
}

export class WebRTCPeer {
  peerConnection: RTCPeerConnection | null = null
  dataChannel: RTCDataChannel | null = null
  localStream: MediaStream | null = null
  role: PeerRole
  configuration: RTCConfiguration
  onIceCandidate: ((candidate: RTCIceCandidate) => void) | null = null
  onConnectionStateChange: ((state: RTCIceConnectionState) => void) | null = null
  onTrack: ((event: RTCTrackEvent) => void) | null = null
  onDataChannelMessage: ((data: unknown) => void) | null = null
  onDataChannelOpen: (() => void) | null = null
  onDataChannelClose: (() => void) | null = null
  lastBytesReceived = 0
  lastTimestamp = 0
  lastAudioBytesReceived = 0

  private readonly Connection: PeerConnectionCtor | undefined
  // The phone's candidates that came before its offer was set: adding them then fails.
  private heldCandidates: RTCIceCandidateInit[] = []

  constructor(role: PeerRole = 'receiver', options: PeerOptions = {}) {
    this.role = role
    const given = options.configuration ?? {}
    this.configuration = { iceServers: options.defaultIceServers ?? [], ...given }
    this.Connection = options.peerConnection ?? (globalThis as { RTCPeerConnection?: PeerConnectionCtor }).RTCPeerConnection
  }

  private connection(): RTCPeerConnection {
    if (!this.peerConnection) throw new Error(PEER_NOT_READY)
    return this.peerConnection
  }

  initialize(): void {
    this.closeConnection()
    if (!this.Connection) throw new Error(PEER_NOT_READY)
    this.peerConnection = new this.Connection(this.configuration)
    this.setupEventListeners()
    if (this.role === 'initiator') this.setupDataChannel(this.peerConnection.createDataChannel('control'))
  }

  setupEventListeners(): void {
    const pc = this.connection()
    pc.onicecandidate = (event) => {
      if (event.candidate) this.onIceCandidate?.(event.candidate)
    }
    pc.oniceconnectionstatechange = () => this.onConnectionStateChange?.(pc.iceConnectionState)
    pc.ontrack = (event) => this.onTrack?.(event)
    pc.ondatachannel = (event) => {
      if (this.role === 'receiver') this.setupDataChannel(event.channel)
    }
  }

  setupDataChannel(channel: RTCDataChannel): void {
    this.dataChannel = channel
    this.setupDataChannelEvents()
  }

  setupDataChannelEvents(): void {
    const channel = this.dataChannel
    if (!channel) return
    channel.onopen = () => this.onDataChannelOpen?.()
    // A channel the phone closed (or one closed by an oversized message) can send nothing any more.
    channel.onclose = () => this.onDataChannelClose?.()
    channel.onmessage = (event: MessageEvent) => {
      let message: unknown
      try {
        message = JSON.parse(String(event.data))
      } catch {
        return
      }
      if (message && typeof message === 'object' && 'type' in message) {
        this.onDataChannelMessage?.((message as { data?: unknown }).data)
      }
    }
  }

  addLocalStream(stream: MediaStream): void {
    const pc = this.connection()
    for (const track of stream.getTracks()) pc.addTrack(track, stream)
    this.localStream = stream
  }

  private videoSender(): RTCRtpSender | undefined {
    return this.connection()
      .getSenders()
      .find((sender) => sender.track?.kind === 'video')
  }

  async setSenderParams(params: SenderParams): Promise<void> {
    try {
      const sender = this.videoSender()
      if (!sender) return
      const parameters = sender.getParameters()
      if (!parameters.encodings || parameters.encodings.length === 0) parameters.encodings = [{}]
      const first = parameters.encodings[0]
      first.maxBitrate = params.maxBitrate
      first.maxFramerate = params.maxFramerate
      first.scaleResolutionDownBy = 1
      ;(parameters as RTCRtpSendParameters & { degradationPreference?: string }).degradationPreference = 'maintain-resolution'
      await sender.setParameters(parameters)
    } catch {
      // The encoder keeps its previous limits.
    }
  }

  async replaceLocalStream(stream: MediaStream): Promise<void> {
    if (!this.localStream) {
      this.addLocalStream(stream)
      return
    }
    const track = stream.getVideoTracks()[0] ?? null
    const sender = this.videoSender()
    if (sender) await sender.replaceTrack(track)
    this.localStream = stream
  }

  async createOffer(): Promise<RTCSessionDescriptionInit> {
    const pc = this.connection()
    const offer = await pc.createOffer()
    await pc.setLocalDescription(offer)
    return offer
  }

  normalizeRemoteSDP(sdp: string): string {
    return normalizeRemoteSDP(sdp)
  }

  // Busy while a connection is being or has been made; a fresh or failed one may take an offer.
  isIdle(): boolean {
    const pc = this.peerConnection
    return !(pc && BUSY_ICE_STATES.has(pc.iceConnectionState))
  }

  async handleOfferAndCreateAnswer(sdp: string): Promise<RTCSessionDescriptionInit | null> {
    if (!this.isIdle()) return null
    const pc = this.connection()
    await pc.setRemoteDescription({ type: 'offer', sdp: this.normalizeRemoteSDP(sdp) })
    await this.addHeldCandidates()
    const answer = await pc.createAnswer()
    if (!answer.sdp) throw new Error(EMPTY_ANSWER)
    await pc.setLocalDescription({ type: 'answer', sdp: raiseH264Levels(answer.sdp) })
    return { sdp: this.normalizeRemoteSDP(pc.localDescription?.sdp ?? ''), type: 'answer' }
  }

  async handleAnswer(sdp: string): Promise<void> {
    await this.connection().setRemoteDescription({ type: 'answer', sdp })
    await this.addHeldCandidates()
  }

  async addIceCandidate(candidate: RTCIceCandidateInit): Promise<void> {
    const pc = this.connection()
    if (!pc.remoteDescription) {
      this.heldCandidates.push(candidate)
      return
    }
    try {
      await pc.addIceCandidate(candidate)
    } catch {
      // A candidate the engine refuses leaves the others to connect.
    }
  }

  private async addHeldCandidates(): Promise<void> {
    const held = this.heldCandidates
    this.heldCandidates = []
    for (const candidate of held) await this.addIceCandidate(candidate)
  }

  maxMessageSize(): number {
    const size = this.peerConnection?.sctp?.maxMessageSize
    return typeof size === 'number' && size > 0 && Number.isFinite(size) ? size : DEFAULT_MAX_MESSAGE_SIZE
  }

  /** Whether the text fits one channel message once wrapped as {"type":"text","data":...}. */
  fits(text: string): boolean {
    return utf8Length(JSON.stringify({ type: 'text', data: text })) <= this.maxMessageSize()
  }

  sendClickPosition(x: number, y: number): void {
    this.send(JSON.stringify({ type: 'click', data: { x, y } }))
  }

  sendTextMessage(text: string): boolean {
    return this.send(JSON.stringify({ type: 'text', data: text }))
  }

  // A message over the size limit is dropped: sending it would close the channel for good.
  private send(message: string): boolean {
    const channel = this.dataChannel
    if (!channel || channel.readyState !== 'open') return false
    if (utf8Length(message) > this.maxMessageSize()) return false
    try {
      channel.send(message)
      return true
    } catch {
      return false
    }
  }

  getConnectionState(): RTCIceConnectionState | 'closed' {
    return this.peerConnection?.iceConnectionState ?? 'closed'
  }

  isConnected(): boolean {
    return this.peerConnection?.iceConnectionState === 'connected'
  }

  setOnIceCandidate(callback: ((candidate: RTCIceCandidate) => void) | null): void {
    this.onIceCandidate = callback
  }

  setOnConnectionStateChange(callback: ((state: RTCIceConnectionState) => void) | null): void {
    this.onConnectionStateChange = callback
  }

  setOnTrack(callback: ((event: RTCTrackEvent) => void) | null): void {
    this.onTrack = callback
  }

  setOnDataChannelMessage(callback: ((data: unknown) => void) | null): void {
    this.onDataChannelMessage = callback
  }

  setOnDataChannelOpen(callback: (() => void) | null): void {
    this.onDataChannelOpen = callback
  }

  setOnDataChannelClose(callback: (() => void) | null): void {
    this.onDataChannelClose = callback
  }

  async getStreamStats(): Promise<StreamStats> {
    const pc = this.peerConnection
    const zero: StreamStats = { currentFrameRate: 0, currentKBitrate: 0, currentResolution: 0 }
    if (!pc) return zero
    const report = await pc.getStats()
    let result = zero
    report.forEach((entry: Record<string, unknown>) => {
      if (entry.type !== 'inbound-rtp' || entry.kind !== 'video') return
      const bytes = Number(entry.bytesReceived ?? 0)
      const now = Number(entry.timestamp ?? Date.now())
      const seconds = this.lastTimestamp ? (now - this.lastTimestamp) / 1000 : 0
      const kbit = seconds > 0 ? ((bytes - this.lastBytesReceived) * 8) / 1024 / seconds : 0
      this.lastBytesReceived = bytes
      this.lastTimestamp = now
      result = {
        currentFrameRate: Number(entry.framesPerSecond ?? 0),
        currentKBitrate: kbit,
        currentResolution: Math.min(Number(entry.frameWidth ?? 0), Number(entry.frameHeight ?? 0)),
      }
    })
    return result
  }

  // Closing forgets the callbacks first, so nothing the old connection still raises reaches the store.
  close(): void {
    this.onIceCandidate = null
    this.onConnectionStateChange = null
    this.onTrack = null
    this.onDataChannelMessage = null
    this.onDataChannelOpen = null
    this.onDataChannelClose = null
    this.closeConnection()
  }

  private closeConnection(): void {
    this.heldCandidates = []
    if (this.dataChannel) {
      this.dataChannel.onopen = null
      this.dataChannel.onclose = null
      this.dataChannel.onmessage = null
      try {
        this.dataChannel.close()
      } catch {
        // already closed
      }
      this.dataChannel = null
    }
    for (const track of this.localStream?.getTracks() ?? []) track.stop()
    this.localStream = null
    const pc = this.peerConnection
    if (pc) {
      pc.onicecandidate = null
      pc.oniceconnectionstatechange = null
      pc.ontrack = null
      pc.ondatachannel = null
      pc.close()
    }
    this.peerConnection = null
  }

  isClosed(): boolean {
    return this.peerConnection === null
  }
}
