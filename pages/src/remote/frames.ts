// Captured frames arrive faster than a busy page may decode them. One decode runs at a time and only the
// newest frame waits behind it, so the picture never steps back to an older frame and stale ones are
// never decoded at all.
export function createLatestOnly<T>(work: (item: T) => Promise<void>): (item: T) => void {
  let pending: { item: T } | null = null
  let running = false

  async function pump(): Promise<void> {
    running = true
    while (pending) {
      const { item } = pending
      pending = null
      try {
        await work(item)
      } catch {
        // A frame that fails to decode is dropped; the next one may succeed.
      }
    }
    running = false
  }

  return (item) => {
    pending = { item }
    if (!running) void pump()
  }
}
