// The watch on an order after its QR code is shown: one status check every interval, a fixed number of
// checks per series, and an extra check whenever the window regains focus. One check at a time: a tick
// or a focus that comes while a check is still out is skipped, so a slow cloud never gets a pile of
// checks. A reply from an earlier series (stopped, or replaced by a new one) is dropped, and "paid" is
// reported at most once per series, however many checks answer it.

export interface CheckTimers {
  setInterval(run: () => void, ms: number): unknown
  clearInterval(handle: unknown): void
}

export interface CheckLoopOptions {
  check: () => Promise<boolean> // true when the order is paid; a failure counts as unpaid
  onPaid: () => void
  // Given: an answered "not paid" ends the series at once (only failed checks are tried again). For a
  // payment whose reply was lost, where the cloud's first answer is the outcome.
  onUnpaid?: () => void
  onChange?: (state: CheckLoopState) => void
  timers?: CheckTimers
  intervalMs?: number
  checks?: number
}

export interface CheckLoopState {
  polling: boolean
  left: number
  timedOut: boolean
}

export interface CheckLoop {
  start(): void
  stop(): void
  focusCheck(): void
  readonly state: CheckLoopState
}

export const CHECK_INTERVAL_MS = 3000
export const CHECKS_PER_SERIES = 10

const realTimers: CheckTimers = {
  setInterval: (run, ms) => globalThis.setInterval(run, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
}

export function createCheckLoop(options: CheckLoopOptions): CheckLoop {
  const timers = options.timers ?? realTimers
  const intervalMs = options.intervalMs ?? CHECK_INTERVAL_MS
  const total = options.checks ?? CHECKS_PER_SERIES
  const state: CheckLoopState = { polling: false, left: total, timedOut: false }
  let series = 0
  let handle: unknown = null
  let inFlight = false
  let reported = false

  const changed = () => options.onChange?.({ ...state })

  function clearTimer(): void {
    if (handle !== null) timers.clearInterval(handle)
    handle = null
  }

  function finish(timedOut: boolean): void {
    clearTimer()
    state.polling = false
    state.timedOut = timedOut
    changed()
  }

  function runCheck(): void {
    if (!state.polling || inFlight || reported) return
    const mine = series
    inFlight = true
    let paid: Promise<boolean>
    try {
      paid = Promise.resolve(options.check())
    } catch {
      paid = Promise.resolve(false)
    }
    paid.then(
      (value) => settle(mine, value === true, true),
      () => settle(mine, false, false),
    )
  }

  function settle(mine: number, paid: boolean, answered: boolean): void {
    if (mine !== series) return // a stopped or replaced series: its reply means nothing now
    inFlight = false
    if (!state.polling || reported) return
    if (paid || (answered && options.onUnpaid)) {
      reported = true
      finish(false)
      if (paid) options.onPaid()
      else options.onUnpaid?.()
      return
    }
    state.left = Math.max(0, state.left - 1)
    if (state.left === 0) finish(true)
    else changed()
  }

  return {
    state,
    start() {
      clearTimer()
      series += 1
      inFlight = false
      reported = false
      state.polling = true
      state.left = total
      state.timedOut = false
      handle = timers.setInterval(runCheck, intervalMs)
      changed()
    },
    stop() {
      series += 1
      inFlight = false
      if (!state.polling && handle === null) return
      clearTimer()
      state.polling = false
      changed()
    },
    focusCheck() {
      runCheck()
    },
  }
}
