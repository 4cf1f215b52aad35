// Stand-ins for the engine's WebRTC objects and the page's canvases, recording what the peer did.
import type { RemoteMedia, VideoSource } from './media'

export class FakeTrack {
  stopped = false
  constructor(public kind: string = 'video', public label = '') {}
  stop(): void {
    this.stopped = true
  }
}

export class FakeStream {
  tracks: FakeTrack[]
  constructor(public label = '') {
    this.tracks = [new FakeTrack('video', label)]
  }
  getTracks(): FakeTrack[] {
    return this.tracks
  }
  getVideoTracks(): FakeTrack[] {
    return this.tracks.filter((t) => t.kind === 'video')
  }
}

export class FakeSender {
  parameters: { encodings: Record<string, unknown>[]; degradationPreference?: string } = { encodings: [] }
  applied: Array<Record<string, unknown>> = []
  constructor(public track: FakeTrack | null) {}
  getParameters() {
    return structuredClone(this.parameters)
  }
  async setParameters(parameters: { encodings: Record<string, unknown>[]; degradationPreference?: string }) {
    this.parameters = parameters
    this.applied.push({ ...parameters.encodings[0], degradationPreference: parameters.degradationPreference })
  }
  async replaceTrack(track: FakeTrack | null) {
    this.track = track
  }
}

export class FakeChannel {
  readyState = 'open'
  sent: string[] = []
  onopen: (() => void) | null = null
  onclose: (() => void) | null = null
  onmessage: ((event: { data: unknown }) => void) | null = null
  send(text: string): void {
    this.sent.push(text)
  }
  close(): void {
    this.readyState = 'closed'
  }
  receive(data: unknown): void {
    this.onmessage?.({ data })
  }
  // What the engine raises when the phone closes the channel.
  closeByPeer(): void {
    this.readyState = 'closed'
    this.onclose?.()
  }
}

export class FakePeerConnection {
  static created: FakePeerConnection[] = []
  iceConnectionState = 'new'
  remoteDescription: { type: string; sdp: string } | null = null
  localDescription: { type: string; sdp: string } | null = null
  senders: FakeSender[] = []
  added: unknown[] = []
  closed = false
  sctp: { maxMessageSize: number } | null = { maxMessageSize: 65536 }
  answerSdp = 'v=0\r\na=fmtp:98 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n'
  failCandidate = false
  onicecandidate: ((event: { candidate: unknown }) => void) | null = null
  oniceconnectionstatechange: (() => void) | null = null
  ontrack: ((event: unknown) => void) | null = null
  ondatachannel: ((event: { channel: FakeChannel }) => void) | null = null

  constructor(public configuration?: RTCConfiguration) {
    FakePeerConnection.created.push(this)
  }
  addTrack(track: FakeTrack): void {
    this.senders.push(new FakeSender(track))
  }
  getSenders(): FakeSender[] {
    return this.senders
  }
  createDataChannel(): FakeChannel {
    return new FakeChannel()
  }
  async setRemoteDescription(description: { type: string; sdp: string }) {
    this.remoteDescription = description
  }
  async setLocalDescription(description: { type: string; sdp: string }) {
    this.localDescription = description
  }
  async createAnswer() {
    return { type: 'answer', sdp: this.answerSdp }
  }
  async createOffer() {
    return { type: 'offer', sdp: 'v=0\r\n' }
  }
  async addIceCandidate(candidate: unknown) {
    if (this.failCandidate) throw new Error('refused')
    this.added.push(candidate)
  }
  async getStats() {
    return new Map()
  }
  close(): void {
    this.closed = true
  }
  // What the engine raises.
  openChannel(): FakeChannel {
    const channel = new FakeChannel()
    this.ondatachannel?.({ channel })
    channel.onopen?.()
    return channel
  }
  setIceState(state: string): void {
    this.iceConnectionState = state
    this.oniceconnectionstatechange?.()
  }
  gather(candidate: Record<string, unknown>): void {
    this.onicecandidate?.({ candidate })
  }
}

export interface FakeCanvas extends VideoSource {
  label: string
  /** The frames shown, in order. */
  drawn: string[]
  stopped: boolean
}

export function fakeMedia() {
  const canvases: FakeCanvas[] = []
  // Frames handed to a shown source and not yet decoded; the test decides when and how each ends.
  const decodes: Array<{ frame: string; resolve: () => void; reject: (e: Error) => void }> = []
  const make = (label: string): FakeCanvas => {
    const stream = new FakeStream(label) as unknown as MediaStream
    const canvas: FakeCanvas = {
      label,
      stream,
      drawn: [],
      stopped: false,
      show(frame) {
        return new Promise<void>((resolve, reject) =>
          decodes.push({
            frame,
            resolve: () => {
              canvas.drawn.push(frame)
              resolve()
            },
            reject,
          }),
        )
      },
      stop() {
        canvas.stopped = true
        for (const track of stream.getTracks()) track.stop()
      },
    }
    canvases.push(canvas)
    return canvas
  }
  const media: RemoteMedia = {
    placeholder: () => make('placeholder'),
    shownSource: () => make('shown'),
  }
  return { media, canvases, decodes }
}
