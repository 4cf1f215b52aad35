// The QR sign-in loop. The next status poll is scheduled only after a reply, so polls never overlap; a
// reply for a code that is no longer current, or after the page is left, is dropped; a confirmation
// completes the sign-in once.
import { readQrStatus, type QrState, type SignInReply } from './rules'

export const qrPollIntervalMs = 3000

export interface QrApi {
  create(): Promise<{ qrToken?: unknown }>
  status(qrToken: string): Promise<unknown>
}

export interface QrPoller {
  // Starts a new code, stopping the current one.
  start(): Promise<void>
  // Stops polling; a reply still in flight is dropped.
  stop(): void
  token(): string
}

export function createQrPoller(
  api: QrApi,
  onState: (state: QrState, qrToken: string) => void,
  onConfirmed: (reply: SignInReply) => void,
  intervalMs = qrPollIntervalMs,
): QrPoller {
  let generation = 0
  let current = ''
  let timer: ReturnType<typeof setTimeout> | undefined
  let confirmed = false

  const clearTimer = () => {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }

  const schedule = (mine: number) => {
    clearTimer()
    timer = setTimeout(() => void poll(mine), intervalMs)
  }

  const poll = async (mine: number) => {
    timer = undefined
    if (mine !== generation || !current) return
    const token = current
    let reply: unknown
    try {
      reply = await api.status(token)
    } catch {
      // A failed poll changes nothing; the loop goes on.
      if (mine === generation) schedule(mine)
      return
    }
    if (mine !== generation) return
    const verdict = readQrStatus(reply)
    if (verdict.kind === 'confirmed') {
      generation += 1
      if (!confirmed) {
        confirmed = true
        onConfirmed(verdict.reply)
      }
      return
    }
    onState(verdict.state, token)
    if (verdict.state === 'expired') {
      generation += 1
      return
    }
    schedule(mine)
  }

  return {
    async start() {
      generation += 1
      const mine = generation
      clearTimer()
      current = ''
      onState('loading', '')
      let created: { qrToken?: unknown }
      try {
        created = await api.create()
      } catch {
        if (mine === generation) onState('expired', '')
        return
      }
      if (mine !== generation) return
      const token = created && typeof created.qrToken === 'string' ? created.qrToken : ''
      if (!token) {
        onState('expired', '')
        return
      }
      current = token
      onState('active', token)
      schedule(mine)
    },
    stop() {
      generation += 1
      clearTimer()
    },
    token: () => current,
  }
}
