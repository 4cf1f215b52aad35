// The broadcast's sources and outputs: what the console pushes out (remote hosts, the live plaza), what it
// takes in (remote cameras, plaza relays, live streams), the signalling those need through the cloud, and
// the lists the console asks for. Console events and room messages are taken synchronously and their work
// runs on its own; a failure inside it is swallowed, as the director's other handlers do.
import { createAddResults, resultWaitMs } from './add-results'
import { createCameraLists } from './camera-lists'
import type { LiveSources, SourcesHost } from './deps'
import { createLiveStreams } from './live-streams'
import { createOutputs } from './outputs'
import { createPlazaRelays } from './plaza-relays'
import { createRemoteCameras } from './remote-cameras'
import { createSourceKit, positiveId } from './source-kit'
import { isRecord, type JsonRecord } from './types'

export interface SourcesOptions {
  /** How long a result that came before its send's answer is kept. */
  keepResultMs?: number
  now?: () => number
}

export function createLiveSources(host: SourcesHost, options: SourcesOptions = {}): LiveSources {
  const { state } = host
  const results = createAddResults(options.keepResultMs)
  const kit = createSourceKit(host, results)
  const outputs = createOutputs(kit)
  const cameras = createRemoteCameras(kit, { now: options.now, resultWaitMs: options.keepResultMs ?? resultWaitMs })
  const relays = createPlazaRelays(kit, options.now)
  const streams = createLiveStreams(kit)
  const lists = createCameraLists(kit)

  // Names come from the console and the room: only the tables' own entries are handlers, never what
  // every object inherits ("constructor", "toString").
  const own = <T>(table: Record<string, T>, name: string): T | undefined =>
    Object.prototype.hasOwnProperty.call(table, name) ? table[name] : undefined

  const swallow = (work: Promise<unknown> | void) => {
    if (work) work.catch(() => undefined)
  }

  const consoleEvents: Record<string, (data: JsonRecord) => Promise<unknown> | void> = {
    live_platform_start: (data) => outputs.start(data),
    live_stop: () => outputs.stop(),
    live_mount_event_request: () => lists.mountEvents(),
    live_mount_camera_request: (data) => lists.mountCameras(data),
    live_mount_camera_add: (data) => lists.addMountCamera(data),
    whip_signal: (data) => outputs.whipSignal(data),
    webrtc_signal: (data) => cameras.consoleAnswer(data),
    remote_camera_list_request: () => lists.remoteCameras(),
    market_camera_list_request: () => lists.marketCameras(),
    remote_camera_source: (data) => cameras.announce(data),
    source_removed(data) {
      const source = positiveId(data.source_id)
      if (source === undefined) return
      cameras.sourceRemoved(source)
      relays.sourceRemoved(source)
      streams.sourceRemoved(source)
    },
  }

  const roomMessages: Record<string, (from: number, data: JsonRecord) => Promise<unknown> | void> = {
    srtStreamRequest: (from, data) => cameras.srtRequest(from, data),
    remoteRelayStart: (from, data) => cameras.relayStart(from, data),
    remoteRelayStop: (from) => cameras.relayStop(from),
  }

  return {
    sendHostList: () => lists.sendHostList(),
    reconcileLiveStreams: (scenes) => streams.reconcile(scenes),
    reconcilePlazaRelays: (scenes) => relays.reconcile(scenes),
    async stopAll() {
      // Adds still waiting for their result fail first, so each ends what it had started.
      results.failAll()
      cameras.consoleGone()
      await Promise.all([outputs.consoleGone(), relays.stopAll(), streams.stopAll()])
    },
    onSourceSignal(data) {
      if (state.socket?.status() !== 'connected') return
      const from = positiveId(data.from_user_id)
      const type = typeof data.type === 'string' ? data.type : ''
      if (from === undefined) return
      try {
        if ((type === 'answer' || type === 'candidate') && outputs.cloudSignal(type, from, data)) return
        cameras.cloudSignal(type, from, data)
      } catch {
        // A malformed signal changes nothing.
      }
    },
    handleConsoleEvent(name, data) {
      const handler = own(consoleEvents, name)
      if (!handler) return false
      try {
        swallow(handler(data))
      } catch {
        // Taken, even when it could not be applied.
      }
      return true
    },
    handleRoomMessage(type, data) {
      const handler = own(roomMessages, type)
      if (!handler) return false
      const from = positiveId(isRecord(data) ? data.from_user_id : undefined)
      if (from !== undefined) {
        try {
          swallow(handler(from, data))
        } catch {
          // Taken, even when it could not be applied.
        }
      }
      return true
    },
    handleCommandResult(payload) {
      results.take(payload)
    },
  }
}
