// The console's outputs: pushes to a remote host (through the cloud relay as RTMP, or directly over WHIP)
// and to the live plaza, with the WHIP signalling through the cloud. Start and stop events run one at a
// time, so a stop never overtakes the start before it; what a push started in the cloud is ended there
// whenever its output does not come about.
import { apiPaths } from '@/cloud/paths'
import type { AddResult } from './add-results'
import { positiveId, textOf, type SourceKit } from './source-kit'
import { toNumber, type JsonRecord } from './types'

export interface LiveOutput {
  platformId: string
  kind: 'whip' | 'relay' | 'plaza'
  /** 0 for a plaza push. */
  targetUserId: number
  streamId?: number
  outputId?: number
}

export interface Outputs {
  start(data: JsonRecord): Promise<void>
  stop(): Promise<void>
  /** The console has gone: every output ends in the cloud and every record is forgotten. */
  consoleGone(): Promise<void>
  /** The console's WHIP offer for a remote host. */
  whipSignal(data: JsonRecord): void
  /** A cloud "answer" or "candidate" from a WHIP target; true when taken. */
  cloudSignal(type: string, from: number, data: JsonRecord): boolean
  records: Map<string, LiveOutput>
  whipTargets: Map<number, number>
}

export const DEFAULT_BITRATE_KBPS = 6000

/** Size and rate the console reads: each left out when 0, absent or not a finite number. */
export function pushShape(data: JsonRecord): { bitrate_kbps: number; width?: number; height?: number; fps?: number } {
  const shape: { bitrate_kbps: number; width?: number; height?: number; fps?: number } = {
    bitrate_kbps: toNumber(data.bitrate_kbps) || DEFAULT_BITRATE_KBPS,
  }
  for (const key of ['width', 'height', 'fps'] as const) {
    const value = toNumber(data[key])
    if (value) shape[key] = value
  }
  return shape
}

export function createOutputs(kit: SourceKit): Outputs {
  const { state } = kit.host
  const records = new Map<string, LiveOutput>()
  const whipTargets = new Map<number, number>()
  let queue: Promise<void> = Promise.resolve()

  function inTurn(work: () => Promise<void>): Promise<void> {
    const next = queue.then(work).catch(() => undefined)
    queue = next
    return next
  }

  const isCurrent = (record: LiveOutput) => records.get(record.platformId) === record

  async function endInCloud(record: LiveOutput): Promise<void> {
    if (record.kind === 'relay') {
      await kit.end(apiPaths.remote.relayStop, { target_user_id: record.targetUserId }).catch(() => undefined)
    } else if (record.kind === 'plaza' && record.streamId !== undefined) {
      await kit.end(apiPaths.plaza.cameraStreamPushEnd(record.streamId), {}).catch(() => undefined)
    }
  }

  function forgetWhipTarget(record: LiveOutput): void {
    if (record.kind === 'whip') whipTargets.delete(record.targetUserId)
  }

  /**
   * Ends one output everywhere: its WHIP target, its console output when known, and its push in the cloud
   * unless the output that replaces it holds that same push.
   */
  async function end(record: LiveOutput, successor?: LiveOutput): Promise<void> {
    if (isCurrent(record)) records.delete(record.platformId)
    forgetWhipTarget(record)
    if (record.outputId !== undefined) await kit.fire({ cmd: 'output_remove', output_id: record.outputId })
    if (!successor || !samePush(record, successor)) await endInCloud(record)
  }

  /** The cloud keeps one relay per target host and one push per plaza stream. */
  function samePush(a: LiveOutput, b: LiveOutput): boolean {
    if (a.kind !== b.kind) return false
    if (a.kind === 'relay') return a.targetUserId === b.targetUserId
    return a.kind === 'plaza' && a.streamId !== undefined && a.streamId === b.streamId
  }

  /** A push the cloud opened for a start that went no further; one the running output holds stays. */
  async function abandon(record: LiveOutput, running: LiveOutput | undefined): Promise<void> {
    if (isCurrent(record)) records.delete(record.platformId)
    if (running && isCurrent(running) && samePush(record, running)) return
    await endInCloud(record)
  }

  function settle(record: LiveOutput, result: AddResult): void {
    const outputId = result.ok ? positiveId(result.data.output_id) : undefined
    if (!isCurrent(record)) {
      // Stopped or replaced while the console was still adding it: the new output must not stay.
      if (outputId !== undefined) void kit.fire({ cmd: 'output_remove', output_id: outputId })
      return
    }
    if (outputId !== undefined) {
      record.outputId = outputId
      return
    }
    records.delete(record.platformId)
    forgetWhipTarget(record)
    void endInCloud(record)
  }

  // A restart keeps the running output (`previous`) until the cloud has granted the new push: a refused
  // restart must not take a working broadcast off the air.
  async function startRemoteHost(
    platformId: string,
    target: number,
    data: JsonRecord,
    shape: ReturnType<typeof pushShape>,
    previous: LiveOutput | undefined,
  ): Promise<void> {
    const size = { ...shape }
    delete (size as { bitrate_kbps?: number }).bitrate_kbps
    if (data.push_mode === 'direct') {
      const record: LiveOutput = { platformId, kind: 'whip', targetUserId: target }
      // A direct push asks the cloud for nothing: the new output replaces the running one at once.
      if (previous) await end(previous, record)
      records.set(platformId, record)
      try {
        await kit.add({ cmd: 'output_add_whip', target_user_id: target, ...shape }, 'output', (result) => settle(record, result))
      } catch {
        if (isCurrent(record)) records.delete(platformId)
        kit.toast('error', 'directPushFailed')
      }
      return
    }
    let record: LiveOutput | undefined
    try {
      const reply = (await kit.post(apiPaths.remote.relayStart, { target_user_id: target, ...size })) as JsonRecord | null
      const url = textOf(reply?.rtmp_url)
      if (!url) throw new Error('the relay gave no address')
      const started: LiveOutput = { platformId, kind: 'relay', targetUserId: target }
      record = started
      // The relay was opened in the cloud, so a refused address ends it there.
      if (!kit.streamAddresses({ rtmp_url: url })) throw new Error('the relay gave no stream address')
      if (previous) await end(previous, started)
      records.set(platformId, started)
      await kit.add({ cmd: 'output_add_rtmp', url, ...shape }, 'output', (result) => settle(started, result))
    } catch {
      if (record) await abandon(record, previous)
      kit.toast('error', 'relayPushFailed')
    }
  }

  async function startPlaza(
    platformId: string,
    camera: number,
    shape: ReturnType<typeof pushShape>,
    previous: LiveOutput | undefined,
  ): Promise<void> {
    let record: LiveOutput | undefined
    try {
      const reply = (await kit.post(apiPaths.plaza.cameraPushStart(camera), {})) as JsonRecord | null
      const streamId = positiveId(reply?.streamId)
      const url = textOf(reply?.pushUrl)
      const started: LiveOutput = { platformId, kind: 'plaza', targetUserId: 0, ...(streamId ? { streamId } : {}) }
      record = started
      if (!url) throw new Error('the plaza gave no push address')
      if (!kit.streamAddresses({ pushUrl: url })) throw new Error('the plaza gave no stream address')
      if (previous) await end(previous, started)
      records.set(platformId, started)
      await kit.add({ cmd: 'output_add_rtmp', url, ...shape }, 'output', (result) => settle(started, result))
    } catch {
      if (record) await abandon(record, previous)
      kit.toast('error', 'plazaPushFailed')
    }
  }

  return {
    records,
    whipTargets,
    start: (data) =>
      inTurn(async () => {
        const platformId = data.platform_id === undefined || data.platform_id === null ? '' : String(data.platform_id)
        if (!platformId) return
        const shape = pushShape(data)
        const kind = data.kind
        if (kind !== 'remote_host' && kind !== 'plaza') {
          kit.toast('warning', 'platformUnsupported')
          return
        }
        // A start that cannot go anywhere leaves the running output alone.
        const target = positiveId(kind === 'remote_host' ? data.target_user_id : data.camera_id)
        if (target === undefined) {
          kit.toast('warning', kind === 'remote_host' ? 'targetHostMissing' : 'plazaCameraMissing')
          return
        }
        // A new start for the same output ends the old one once the new one may begin, so the old push
        // does not run on unseen.
        const previous = records.get(platformId)
        if (kind === 'remote_host') await startRemoteHost(platformId, target, data, shape, previous)
        else await startPlaza(platformId, target, shape, previous)
      }),
    // Every output ends at once: one slow reply must not hold the endings after it (a sign-out waits for
    // them only so long, and a push still running costs the account).
    stop: () =>
      inTurn(async () => {
        await Promise.all([...records.values()].map((record) => end(record)))
      }),
    consoleGone: () =>
      inTurn(async () => {
        const ended = [...records.values()]
        records.clear()
        whipTargets.clear()
        await Promise.all(ended.map((record) => endInCloud(record)))
      }),
    whipSignal(data) {
      const target = positiveId(data.target_user_id)
      const outputId = positiveId(data.output_id)
      const sdp = textOf(data.sdp)
      const userId = state.userId
      if (data.kind !== 'offer' || !sdp || target === undefined || outputId === undefined || !userId) return
      whipTargets.set(target, outputId)
      kit
        .post(apiPaths.remote.indexInitConnection, {
          type: 'offer',
          from_user_id: userId,
          target_user_id: target,
          data: { sdp, type: 'offer' },
        })
        .catch(() => undefined)
    },
    cloudSignal(type, from, data) {
      const outputId = whipTargets.get(from)
      if (outputId === undefined) return false
      if (type === 'answer') {
        const sdp = textOf((data.data as JsonRecord | undefined)?.sdp)
        if (sdp) void kit.fire({ cmd: 'whip_signal', output_id: outputId, sdp })
        return true
      }
      if (type === 'candidate') {
        const candidate = textOf((data.iceData as JsonRecord | undefined)?.candidate)
        if (candidate) void kit.fire({ cmd: 'whip_signal', output_id: outputId, candidate })
        return true
      }
      return false
    },
  }
}
