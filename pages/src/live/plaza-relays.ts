// Plaza cameras that the shown scenes name are pulled into the console through the cloud's relay. Each
// device has one start in flight at most, held by a token: a start whose token was dropped during its
// cloud call goes no further. Every relay the cloud opened is reported ended (its pull time and its end, at once).
import { apiPaths } from '@/cloud/paths'
import type { AddResult } from './add-results'
import { wantedRelays, type WantedRelay } from './scene-sources'
import { positiveId, textOf, type SourceKit } from './source-kit'
import { isRecord, toNumber, type JsonRecord, type LiveScene } from './types'

export const plazaSourceName = (camera: number) => `广场机位[${camera}]`

export interface PlazaRelay {
  deviceId: string
  plazaId: number
  cameraId: number
  recordId?: number
  bitrateKbps: number
  pullStartedAt: number
  sourceId?: number
}

export interface PlazaRelays {
  reconcile(scenes: LiveScene[]): Promise<void>
  sourceRemoved(source: number): boolean
  stopAll(): Promise<void>
  active: Map<string, PlazaRelay>
  pending: Map<string, object>
  wanted: Set<string>
}

/**
 * The relay start reply: the addresses and the record from its `camera` first, then from the top level.
 * Whether the relay must be paid for is the reply's own answer: the top level decides, and the camera's
 * flag counts only when the top level says nothing.
 */
export function readRelayStart(reply: unknown): {
  needPay: boolean
  playUrl: string
  pullUrl: string
  stopUrl: string
  recordId?: number
  bitrateKbps: number
} {
  const top = isRecord(reply) ? reply : {}
  const camera = isRecord(top.camera) ? top.camera : {}
  const field = (key: string) => (camera[key] !== undefined && camera[key] !== null ? camera[key] : top[key])
  return {
    needPay: (top.needPay !== undefined && top.needPay !== null ? top.needPay : camera.needPay) === true,
    playUrl: textOf(field('playUrl')),
    pullUrl: textOf(field('pullUrl')),
    stopUrl: textOf(field('stopUrl')),
    recordId: positiveId(field('recordId')),
    bitrateKbps: toNumber(field('bitrateKbps')) ?? 0,
  }
}

export function createPlazaRelays(kit: SourceKit, now: () => number = Date.now): PlazaRelays {
  const { deps, state } = kit.host
  const active = new Map<string, PlazaRelay>()
  const pending = new Map<string, object>()
  let wanted = new Set<string>()

  /**
   * Reports the pull time and the end together: a silent cloud must not hold the end back until the pull
   * time's request has timed out, past the time a sign-out waits for its endings.
   */
  async function report(recordId: number | undefined, cameraId: number, durationSec: number, bitrateKbps: number): Promise<void> {
    if (recordId === undefined) return
    // The cloud closes relays it hears nothing more of: a failed report is left at that.
    const quietly = (path: string, body: JsonRecord) => kit.end(path, body).then(() => undefined, () => undefined)
    await Promise.all([
      quietly(apiPaths.plaza.relayRecordCameraEnd(recordId), { cameraId, durationSec, bitrateKbps }),
      quietly(apiPaths.plaza.relayRecordEnd(recordId), {}),
    ])
  }

  function forget(relay: PlazaRelay): Promise<void> {
    if (active.get(relay.deviceId) === relay) active.delete(relay.deviceId)
    if (relay.sourceId !== undefined) void kit.fire({ cmd: 'source_remove', source_id: relay.sourceId })
    const durationSec = Math.max(0, Math.round((now() - relay.pullStartedAt) / 1000))
    return report(relay.recordId, relay.cameraId, durationSec, relay.bitrateKbps)
  }

  async function stop(deviceId: string): Promise<void> {
    pending.delete(deviceId)
    wanted.delete(deviceId)
    const relay = active.get(deviceId)
    if (relay) await forget(relay)
  }

  function added(relay: PlazaRelay, result: AddResult): void {
    const source = result.ok ? positiveId(result.data.source_id) : undefined
    if (active.get(relay.deviceId) !== relay) {
      // Stopped while the console was adding it: the source it made has no relay behind it.
      if (source !== undefined) void kit.fire({ cmd: 'source_remove', source_id: source })
      return
    }
    if (source === undefined) {
      relay.sourceId = undefined
      void stop(relay.deviceId)
      return
    }
    relay.sourceId = source
  }

  async function start(entry: WantedRelay): Promise<void> {
    const { deviceId, plazaId, cameraId } = entry
    const token = {}
    pending.set(deviceId, token)
    const mine = () => pending.get(deviceId) === token
    let reply: JsonRecord
    try {
      reply = (await deps.rest.post(apiPaths.plaza.relayStart, {
        plazaId,
        cameraId,
        matchId: state.currentMatchId ?? 0,
      })) as JsonRecord
    } catch {
      if (mine()) pending.delete(deviceId)
      kit.toast('error', 'plazaRelayFailed', { camera: cameraId })
      return
    }
    const fields = readRelayStart(reply)
    // Whatever stops the start after the cloud opened a record closes that record again.
    const close = () => report(fields.recordId, cameraId, 0, fields.bitrateKbps)
    if (!mine()) return close()
    pending.delete(deviceId)
    if (fields.needPay) {
      kit.toast('warning', 'plazaRelayUnpaid', { camera: cameraId })
      return close()
    }
    if (!fields.playUrl || !fields.pullUrl || !fields.stopUrl) return close()
    if (!kit.streamAddresses({ playUrl: fields.playUrl, pullUrl: fields.pullUrl, stopUrl: fields.stopUrl })) return close()
    const relay: PlazaRelay = {
      deviceId,
      plazaId,
      cameraId,
      recordId: fields.recordId,
      bitrateKbps: fields.bitrateKbps,
      pullStartedAt: now(),
    }
    active.set(deviceId, relay)
    try {
      await kit.add(
        {
          cmd: 'source_add_relay',
          name: plazaSourceName(cameraId),
          play_url: fields.playUrl,
          pull_url: fields.pullUrl,
          stop_url: fields.stopUrl,
        },
        'plaza',
        (result) => added(relay, result),
      )
    } catch {
      if (active.get(deviceId) === relay) await stop(deviceId)
      kit.toast('error', 'plazaRelayFailed', { camera: cameraId })
    }
  }

  return {
    active,
    pending,
    get wanted() {
      return wanted
    },
    async reconcile(scenes) {
      if (!state.consoleConnected) return
      const next = wantedRelays(scenes, state)
      wanted = new Set(next.keys())
      const work: Array<Promise<void>> = []
      for (const deviceId of [...active.keys()]) if (!next.has(deviceId)) work.push(stop(deviceId))
      for (const deviceId of [...pending.keys()]) if (!next.has(deviceId)) pending.delete(deviceId)
      for (const [deviceId, entry] of next) {
        if (!active.has(deviceId) && !pending.has(deviceId)) work.push(start(entry))
      }
      await Promise.all(work)
    },
    sourceRemoved(source) {
      for (const relay of active.values()) {
        if (relay.sourceId !== source) continue
        pending.delete(relay.deviceId)
        relay.sourceId = undefined
        void forget(relay)
        return true
      }
      return false
    },
    async stopAll() {
      await Promise.all([...active.keys()].map((deviceId) => stop(deviceId)))
      pending.clear()
      wanted.clear()
    },
  }
}
