// Remote cameras of the mobile app as console sources: over WebRTC (the phone's offer and candidates come
// through the cloud socket and are held until the console has made the source), over SRT, and over the
// cloud relay. A camera is known by its user id; the maps below keep camera and source in step both ways.
import { apiPaths } from '@/cloud/paths'
import type { AddResult } from './add-results'
import { positiveId, textOf, type SourceKit } from './source-kit'
import { isSrtPeerAddress } from './stream-addresses'
import { isRecord, type JsonRecord } from './types'

/** Source names the console shows; the phone's user id fills the brackets. */
export const remoteSourceName = (camera: number) => `远控机位[${camera}]`

/** Answers to the phone's SRT request travel in the phone's own language, whatever this window shows. */
export const srtErrors = {
  addFailed: '远程主机 SRT 收流启动失败',
  phoneAddressMissing: '手机端公网地址缺失，无法打洞',
  noAddress: '远程主机未提供有效 SRT 地址',
}

export interface RemoteCameras {
  announce(data: JsonRecord): void
  cloudSignal(type: string, from: number, data: JsonRecord): void
  consoleAnswer(data: JsonRecord): void
  srtRequest(from: number, data: JsonRecord): Promise<void>
  relayStart(from: number, data: JsonRecord): Promise<void>
  relayStop(from: number): void
  /** The console removed a source; true when it was one of a camera's. */
  sourceRemoved(source: number): boolean
  consoleGone(): void
  /** For tests: the maps as they stand. */
  view(): {
    cameraSource: Map<number, number>
    sourceCamera: Map<number, number>
    announced: Set<number>
    relaySource: Map<number, number>
    srtSource: Map<number, number>
    pendingOffer: Map<number, string>
    pendingCandidates: Map<number, string[]>
  }
}

/** Candidates held for one camera; a phone sends a handful per offer, so more are dropped. */
export const heldCandidatesAtMost = 64

export interface RemoteCameraOptions {
  now?: () => number
  /** How long an add waits for its result before the camera may try again. */
  resultWaitMs: number
}

export function createRemoteCameras(kit: SourceKit, options: RemoteCameraOptions): RemoteCameras {
  const now = options.now ?? Date.now
  const { state } = kit.host
  const cameraSource = new Map<number, number>()
  const sourceCamera = new Map<number, number>()
  // Cameras whose source the console announced: that source is the console's own, and stays its own after
  // the phone's first offer has used it, until the console removes it or a relay replaces it.
  const announced = new Set<number>()
  // Announced cameras whose source a phone's offer has used; the next offer makes a source of the page's.
  const used = new Set<number>()
  const relaySource = new Map<number, number>()
  const srtSource = new Map<number, number>()
  const pendingOffer = new Map<number, string>()
  const pendingCandidates = new Map<number, string[]>()
  // One WebRTC add per camera at a time: a new offer meanwhile only replaces the held SDP. The console
  // loses a command sent while it is going away and never answers it, so the guard lasts only as long
  // as a result is awaited; the phone's next offer then adds again.
  const webrtcAdding = new Map<number, { since: number }>()

  function removeSource(source: number): void {
    void kit.fire({ cmd: 'source_remove', source_id: source })
  }

  /**
   * Points the camera at a new source; one this page added and the new one replaces leaves the console
   * and every map. A source the console announced is the console's own: it stays in the console until
   * the console removes it or a relay replaces it, and only the camera stops pointing at it.
   */
  function bind(camera: number, source: number): void {
    const previous = cameraSource.get(camera)
    if (previous !== undefined && previous !== source) {
      if (sourceCamera.get(previous) === camera) sourceCamera.delete(previous)
      if (relaySource.get(camera) === previous) relaySource.delete(camera)
      if (announced.has(camera)) forgetAnnouncement(camera)
      else removeSource(previous)
    }
    cameraSource.set(camera, source)
    sourceCamera.set(source, camera)
  }

  function forgetAnnouncement(camera: number): void {
    announced.delete(camera)
    used.delete(camera)
  }

  function signalSource(source: number, fields: { sdp: string } | { candidate: string }): void {
    void kit.fire({ cmd: 'webrtc_signal', source_id: source, ...fields })
  }

  function webrtcAdded(camera: number, guard: { since: number }, result: AddResult): void {
    if (webrtcAdding.get(camera) === guard) webrtcAdding.delete(camera)
    const source = result.ok ? positiveId(result.data.source_id) : undefined
    // A failed add keeps the held offer and candidates: the phone's next offer tries again.
    if (source === undefined) return
    bind(camera, source)
    const offer = pendingOffer.get(camera)
    pendingOffer.delete(camera)
    if (offer) signalSource(source, { sdp: offer })
    const candidates = pendingCandidates.get(camera) ?? []
    pendingCandidates.delete(camera)
    for (const candidate of candidates) signalSource(source, { candidate })
  }

  async function offer(camera: number, sdp: string): Promise<void> {
    const source = cameraSource.get(camera)
    if (source !== undefined && announced.has(camera) && !used.has(camera)) {
      used.add(camera)
      signalSource(source, { sdp })
      return
    }
    // A new offer replaces the held one, and the candidates of the old one mean nothing to the new.
    if (pendingOffer.has(camera)) pendingCandidates.delete(camera)
    pendingOffer.set(camera, sdp)
    const adding = webrtcAdding.get(camera)
    if (adding && now() - adding.since < options.resultWaitMs) return
    const guard = { since: now() }
    webrtcAdding.set(camera, guard)
    try {
      await kit.add({ cmd: 'source_add_webrtc', name: remoteSourceName(camera) }, 'webrtc', (result) =>
        webrtcAdded(camera, guard, result),
      )
    } catch {
      if (webrtcAdding.get(camera) === guard) webrtcAdding.delete(camera)
      pendingOffer.delete(camera)
    }
  }

  function candidate(camera: number, text: string): void {
    const source = cameraSource.get(camera)
    if (source !== undefined && !pendingOffer.has(camera)) {
      signalSource(source, { candidate: text })
      return
    }
    // Held only for a camera whose offer is waiting for its source: anyone else's would never be sent.
    if (!pendingOffer.has(camera)) return
    const held = pendingCandidates.get(camera) ?? []
    if (held.length >= heldCandidatesAtMost) return
    held.push(text)
    pendingCandidates.set(camera, held)
  }

  async function srtRespond(camera: number, response: JsonRecord): Promise<void> {
    const userId = state.userId
    if (!userId) return
    await kit
      .post(apiPaths.remote.indexSrtResponse, {
        type: 'srtStreamResponse',
        from_user_id: userId,
        target_user_id: camera,
        data: response,
      })
      .catch(() => undefined)
  }

  function srtAdded(camera: number, result: AddResult): void {
    if (!result.ok || Object.keys(result.data).length === 0) {
      void srtRespond(camera, { status: 'error', message: result.error || srtErrors.addFailed })
      return
    }
    const { data } = result
    const source = positiveId(data.source_id)
    const host = textOf(data.host)
    const port = positiveId(data.port)
    const mode = textOf(data.mode) || 'listener'
    const nat = data.nat
    if (source === undefined || !host || port === undefined) {
      void srtRespond(camera, { status: 'error', message: srtErrors.noAddress })
      return
    }
    srtSource.set(camera, source)
    if (mode === 'rendezvous' && nat === 'symmetric') kit.toast('warning', 'natSymmetric', { camera }, 5000)
    else if (mode === 'rendezvous' && nat === 'nonsymmetric') kit.toast('success', 'natOpen', { camera }, 3000)
    void srtRespond(camera, { host, port, mode: mode === 'rendezvous' ? 'rendezvous' : 'caller', nat })
  }

  function relayAdded(camera: number, result: AddResult): void {
    const source = result.ok ? positiveId(result.data.source_id) : undefined
    if (source === undefined) return
    const previousRelay = relaySource.get(camera)
    if (previousRelay !== undefined && previousRelay !== source && previousRelay !== cameraSource.get(camera)) {
      if (sourceCamera.get(previousRelay) === camera) sourceCamera.delete(previousRelay)
      removeSource(previousRelay)
    }
    // A relay replaces whatever the camera had, an announced source included.
    forgetAnnouncement(camera)
    bind(camera, source)
    pendingOffer.delete(camera)
    pendingCandidates.delete(camera)
    relaySource.set(camera, source)
  }

  return {
    announce(data) {
      const camera = positiveId(data.camera_id)
      const source = positiveId(data.source_id)
      if (camera === undefined || source === undefined) return
      const previous = cameraSource.get(camera)
      if (previous !== undefined && previous !== source && sourceCamera.get(previous) === camera) sourceCamera.delete(previous)
      cameraSource.set(camera, source)
      sourceCamera.set(source, camera)
      announced.add(camera)
      used.delete(camera)
    },

    cloudSignal(type, from, data) {
      if (type === 'offer') {
        const sdp = isRecord(data.data) ? textOf(data.data.sdp) : ''
        if (sdp) void offer(from, sdp)
      } else if (type === 'candidate') {
        const text = isRecord(data.iceData) ? textOf(data.iceData.candidate) : ''
        if (text) candidate(from, text)
      }
    },

    consoleAnswer(data) {
      const source = positiveId(data.source_id)
      const sdp = textOf(data.sdp)
      const userId = state.userId
      if (source === undefined || !sdp || !userId) return
      // An answer for a source no camera owns has nobody to go to.
      const camera = sourceCamera.get(source)
      if (camera === undefined) return
      kit
        .post(apiPaths.remote.indexInitConnection, {
          type: 'answer',
          from_user_id: userId,
          target_user_id: camera,
          data: { sdp, type: 'answer' },
        })
        .catch(() => undefined)
    },

    async srtRequest(camera, data) {
      const action: JsonRecord = { cmd: 'source_add_srt', name: remoteSourceName(camera) }
      if (data.mode === 'rendezvous') {
        let address = textOf(data.public_addr)
        // An address that is none goes no further than a missing one.
        if (address && !isSrtPeerAddress(address)) {
          kit.refuse('public_addr', address)
          address = ''
        }
        if (!address) {
          await srtRespond(camera, { status: 'error', message: srtErrors.phoneAddressMissing })
          return
        }
        action.mode = 'rendezvous'
        action.phone_addr = address
      }
      try {
        await kit.add(action as { cmd: string }, 'srt', (result) => srtAdded(camera, result))
      } catch {
        await srtRespond(camera, { status: 'error', message: srtErrors.addFailed })
      }
    },

    async relayStart(camera, data) {
      const play = textOf(data.play_url)
      const pull = textOf(data.pull_url)
      const stop = textOf(data.stop_url)
      if (!play || !pull || !stop) return
      if (!kit.streamAddresses({ play_url: play, pull_url: pull, stop_url: stop })) return
      const source = cameraSource.get(camera)
      if (source !== undefined && announced.has(camera) && !used.has(camera)) {
        forgetAnnouncement(camera)
        cameraSource.delete(camera)
        sourceCamera.delete(source)
        removeSource(source)
      }
      await kit
        .add(
          { cmd: 'source_add_relay', name: remoteSourceName(camera), play_url: play, pull_url: pull, stop_url: stop },
          'relay',
          (result) => relayAdded(camera, result),
        )
        .catch(() => undefined)
    },

    relayStop(camera) {
      const source = relaySource.get(camera)
      if (source === undefined) return
      relaySource.delete(camera)
      if (sourceCamera.get(source) === camera) sourceCamera.delete(source)
      if (cameraSource.get(camera) === source) cameraSource.delete(camera)
      removeSource(source)
    },

    sourceRemoved(source) {
      for (const [owner, srt] of srtSource) if (srt === source) srtSource.delete(owner)
      const camera = sourceCamera.get(source)
      if (camera === undefined) return false
      sourceCamera.delete(source)
      // An old source of the camera leaves only itself behind; the camera's current one stays.
      if (cameraSource.get(camera) === source) {
        cameraSource.delete(camera)
        forgetAnnouncement(camera)
      }
      if (relaySource.get(camera) === source) relaySource.delete(camera)
      if (srtSource.get(camera) === source) srtSource.delete(camera)
      return true
    },

    consoleGone() {
      for (const map of [cameraSource, sourceCamera, relaySource, srtSource, pendingOffer, pendingCandidates]) map.clear()
      announced.clear()
      used.clear()
      webrtcAdding.clear()
    },

    view: () => ({ cameraSource, sourceCamera, announced, relaySource, srtSource, pendingOffer, pendingCandidates }),
  }
}
