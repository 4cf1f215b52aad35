// The id this installation sends as "X-Device-Id": made once, kept in page storage so every window and
// every start sends the same one.

const STORAGE_KEY = 'velko_device_id'
let cached: string | null = null

function randomBase36(length: number): string {
  let text = ''
  while (text.length < length) text += Math.floor(Math.random() * 36).toString(36)
  return text
}

function fallbackId(): string {
  return `d-${Date.now().toString(36)}-${randomBase36(8)}`
}

function freshId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID()
  return fallbackId()
}

export function getDeviceId(): string {
  if (cached) return cached
  try {
    const stored = localStorage.getItem(STORAGE_KEY)
    if (stored) {
      cached = stored
    } else {
      cached = freshId()
      localStorage.setItem(STORAGE_KEY, cached)
    }
  } catch {
    // Page storage unusable: an id for this page's life only.
    cached = fallbackId()
  }
  return cached
}

export function forgetCachedDeviceId(): void {
  cached = null
}
