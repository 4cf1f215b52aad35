// Live streams that the shown scenes name become HLS sources of the console. A stream's address may change
// under the same device id; its source is then made again from the new address.
import type { AddResult } from './add-results'
import { wantedStreams } from './scene-sources'
import { positiveId, type SourceKit } from './source-kit'
import type { LiveScene } from './types'

export const streamSourceName = (deviceId: string) => `直播流[${deviceId.replace(/^stream:/, '')}]`

export interface LiveStreamSource {
  url: string
  sourceId: number
}

export interface LiveStreams {
  reconcile(scenes: LiveScene[]): Promise<void>
  sourceRemoved(source: number): boolean
  stopAll(): Promise<void>
  active: Map<string, LiveStreamSource>
  pending: Map<string, { url: string; token: object }>
}

export function createLiveStreams(kit: SourceKit): LiveStreams {
  const { state } = kit.host
  const active = new Map<string, LiveStreamSource>()
  const pending = new Map<string, { url: string; token: object }>()
  // Every scene change reconciles again: a refused address is logged the first time only.
  const refusedBefore = new Set<string>()

  function refuse(deviceId: string, url: string): void {
    const key = `${deviceId}\u0000${url}`
    if (refusedBefore.has(key)) return
    refusedBefore.add(key)
    kit.refuse('streamUrl', url)
  }

  function stop(deviceId: string): void {
    pending.delete(deviceId)
    const stream = active.get(deviceId)
    if (!stream) return
    active.delete(deviceId)
    void kit.fire({ cmd: 'source_remove', source_id: stream.sourceId })
  }

  function added(deviceId: string, token: object, result: AddResult): void {
    const source = result.ok ? positiveId(result.data.source_id) : undefined
    const entry = pending.get(deviceId)
    if (entry?.token !== token) {
      // The material went away (or changed) while the console was adding it.
      if (source !== undefined) void kit.fire({ cmd: 'source_remove', source_id: source })
      return
    }
    pending.delete(deviceId)
    if (source === undefined) return
    active.set(deviceId, { url: entry.url, sourceId: source })
  }

  async function start(deviceId: string, url: string): Promise<void> {
    const token = {}
    pending.set(deviceId, { url, token })
    try {
      await kit.add({ cmd: 'source_add_hls', name: streamSourceName(deviceId), url }, 'stream', (result) =>
        added(deviceId, token, result),
      )
    } catch {
      if (pending.get(deviceId)?.token === token) pending.delete(deviceId)
    }
  }

  return {
    active,
    pending,
    async reconcile(scenes) {
      if (!state.consoleConnected) return
      const next = wantedStreams(scenes, state, refuse)
      for (const [deviceId, stream] of [...active]) if (next.get(deviceId) !== stream.url) stop(deviceId)
      for (const [deviceId, entry] of [...pending]) if (next.get(deviceId) !== entry.url) pending.delete(deviceId)
      const work: Array<Promise<void>> = []
      for (const [deviceId, url] of next) {
        if (!active.has(deviceId) && !pending.has(deviceId)) work.push(start(deviceId, url))
      }
      await Promise.all(work)
    },
    sourceRemoved(source) {
      for (const [deviceId, stream] of active) {
        if (stream.sourceId !== source) continue
        active.delete(deviceId)
        return true
      }
      return false
    },
    async stopAll() {
      for (const deviceId of [...active.keys()]) stop(deviceId)
      pending.clear()
      refusedBefore.clear()
    },
  }
}
