// The SMS resend cooldown, kept in page storage as whole Unix seconds so every window and a reloaded page
// resume the same countdown.
export const cooldownStorageKey = 'smsCodeCooldownEndAt'
export const cooldownSeconds = 60

export type CooldownStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>

export function nowSeconds(nowMs: number = Date.now()): number {
  return Math.floor(nowMs / 1000)
}

// Seconds left of a stored cooldown; 0 when none, unreadable, or over.
export function storedRemaining(storage: CooldownStorage, nowMs: number = Date.now()): number {
  let text: string | null
  try {
    text = storage.getItem(cooldownStorageKey)
  } catch {
    return 0
  }
  const end = Number(text)
  if (!text || !Number.isFinite(end)) return 0
  return Math.max(0, Math.floor(end) - nowSeconds(nowMs))
}

export interface Cooldown {
  remaining(): number
  // Starts a new countdown of `seconds` and stores its end.
  start(seconds?: number): void
  // Resumes a stored countdown; removes a stored end that has passed.
  resume(): void
  stop(): void
}

export function createCooldown(
  storage: CooldownStorage,
  onChange: (remaining: number) => void,
  clock: () => number = Date.now,
): Cooldown {
  let remaining = 0
  let end = 0
  let timer: ReturnType<typeof setInterval> | undefined

  const clearTimer = () => {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
  }

  const finish = () => {
    clearTimer()
    remaining = 0
    // Another window may have started a newer countdown meanwhile: only our own end is removed.
    try {
      if (storage.getItem(cooldownStorageKey) === String(end)) storage.removeItem(cooldownStorageKey)
    } catch {
      // Storage unavailable: nothing to clean.
    }
    onChange(0)
  }

  const run = (seconds: number) => {
    clearTimer()
    remaining = seconds
    onChange(remaining)
    timer = setInterval(() => {
      remaining -= 1
      if (remaining <= 0) finish()
      else onChange(remaining)
    }, 1000)
  }

  return {
    remaining: () => remaining,
    start(seconds = cooldownSeconds) {
      end = nowSeconds(clock()) + seconds
      try {
        storage.setItem(cooldownStorageKey, String(end))
      } catch {
        // The countdown still runs in this window.
      }
      run(seconds)
    },
    resume() {
      const left = storedRemaining(storage, clock())
      if (left > 0) {
        end = nowSeconds(clock()) + left
        run(left)
        return
      }
      try {
        storage.removeItem(cooldownStorageKey)
      } catch {
        // Nothing stored to remove.
      }
    },
    stop: clearTimer,
  }
}
