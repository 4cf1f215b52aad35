// The live seat: held on the cloud for the whole broadcast, kept alive by heartbeats, released at the end.
import type { LiveRest, RestOptions } from './deps'
import { isRecord } from './types'

export const seatPaths = {
  heartbeat: '/user/creator/liveheartbeat',
  release: '/user/creator/liverelease',
}

export interface SeatKeeper {
  /** Stops any previous heartbeat and remembers the new seat. */
  start(seatId: unknown, intervalSeconds: unknown): void
  /** Stops the beats, forgets the seat and releases it on the cloud; a failure is ignored. */
  release(): Promise<void>
  seatId(): unknown
}

export function createSeatKeeper(rest: LiveRest, onLost: () => void, releaseOptions: () => RestOptions): SeatKeeper {
  let seat: { id: unknown } | undefined
  let timer: ReturnType<typeof setTimeout> | undefined

  function stopTimer(): void {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }

  function schedule(current: { id: unknown }, intervalMs: number): void {
    timer = setTimeout(() => void beat(current, intervalMs), intervalMs)
  }

  async function beat(current: { id: unknown }, intervalMs: number): Promise<void> {
    timer = undefined
    try {
      const reply = await rest.post(seatPaths.heartbeat, { seat_id: current.id })
      if (isRecord(reply) && reply.alive === false) {
        if (seat === current) {
          // Another view holds the seat now: forget it without releasing it.
          seat = undefined
          stopTimer()
          onLost()
        }
        return
      }
    } catch {
      // A missed beat is not a lost seat; the next one decides.
    }
    if (seat === current && timer === undefined) schedule(current, intervalMs)
  }

  return {
    start(seatId, intervalSeconds) {
      stopTimer()
      const current = { id: seatId }
      seat = current
      const seconds = typeof intervalSeconds === 'number' ? intervalSeconds : Number(intervalSeconds)
      if (!Number.isFinite(seconds) || seconds <= 0) return
      schedule(current, seconds * 1000)
    },
    async release() {
      stopTimer()
      const current = seat
      seat = undefined
      if (!current) return
      try {
        await rest.post(seatPaths.release, { seat_id: current.id }, releaseOptions())
      } catch {
        // The cloud frees a seat without beats on its own.
      }
    },
    seatId: () => seat?.id,
  }
}
