// The phone's requests on the "control" channel and the PC's replies. Reply texts and key order are what
// the phone's app reads, so they are built here once, in that order.
export type ControlRequest =
  | { type: 'get-all-windows-list' }
  | { type: 'switch-float-window'; window_id: string }
  | { type: 'close-float-window' }
  | { type: 'click-screen'; args: Record<string, unknown> }
  | { type: 'click-window'; args: Record<string, unknown> }
  | { type: 'scroll-window'; args: Record<string, unknown>; onWindow: boolean }

type Json = Record<string, unknown>

const isRecord = (value: unknown): value is Json => typeof value === 'object' && value !== null && !Array.isArray(value)

function pick(data: Json, keys: readonly string[]): Json {
  const out: Json = {}
  for (const key of keys) out[key] = data[key]
  return out
}

const CLICK_SCREEN_KEYS = ['x_ratio', 'y_ratio', 'screen_id', 'type'] as const
const CLICK_WINDOW_KEYS = ['x_ratio', 'y_ratio', 'window_id', 'window_ratio', 'type'] as const
const SCROLL_KEYS = ['x_ratio', 'y_ratio', 'window_id', 'direction', 'distance', 'window_ratio'] as const

// The inner text of a channel message; anything unreadable or unknown is no request.
export function parseControlRequest(inner: unknown): ControlRequest | null {
  let message: unknown
  try {
    message = typeof inner === 'string' ? JSON.parse(inner) : inner
  } catch {
    return null
  }
  if (!isRecord(message)) return null
  const data = isRecord(message.data) ? message.data : {}
  switch (message.type) {
    case 'get-all-windows-list':
      return { type: 'get-all-windows-list' }
    case 'switch-float-window':
      return typeof data.window_id === 'string' && data.window_id
        ? { type: 'switch-float-window', window_id: data.window_id }
        : null
    case 'close-float-window':
      return { type: 'close-float-window' }
    case 'click-screen':
      return { type: 'click-screen', args: pick(data, CLICK_SCREEN_KEYS) }
    case 'click-window':
      return { type: 'click-window', args: pick(data, CLICK_WINDOW_KEYS) }
    case 'scroll-window':
      return {
        type: 'scroll-window',
        args: pick(data, SCROLL_KEYS),
        onWindow: typeof data.window_id === 'string' && data.window_id.startsWith('window:'),
      }
    default:
      return null
  }
}

export const replies = {
  sourceListed: (source: unknown, count: number) =>
    JSON.stringify({ type: 'get-all-windows-list-success', data: { source, count } }),
  sourceListFailed: (error: string) => JSON.stringify({ type: 'get-all-windows-list-error', data: { error } }),
  added: (windowId: string) => JSON.stringify({ type: 'add-window-success', data: { window_id: windowId } }),
  addFailed: (windowId: string) => JSON.stringify({ type: 'add-window-error', data: { window_id: windowId } }),
  closed: () => JSON.stringify({ type: 'close-float-window-success', message: '关闭悬浮窗口成功' }),
  clicked: (ok: boolean) =>
    JSON.stringify(
      ok
        ? { type: 'click-window-success', message: '点击窗口成功' }
        : { type: 'click-window-fail', message: '点击窗口失败' },
    ),
  scrolled: (ok: boolean) =>
    JSON.stringify(
      ok
        ? { type: 'scroll-window-success', message: '滚动窗口成功' }
        : { type: 'scroll-window-fail', message: '滚动窗口失败' },
    ),
}

// A source whose reply would not fit one channel message goes without its thumbnail.
export function sourceReply(source: unknown, count: number, fits: (text: string) => boolean): string {
  const whole = replies.sourceListed(source, count)
  if (fits(whole) || !isRecord(source)) return whole
  return replies.sourceListed({ ...source, thumbnail: '' }, count)
}

// How long one queued request may wait for the host before the queue moves on. A host call that never
// answered held every later request, the stop at sign-out included.
export const QUEUED_CALL_LIMIT_MS = 10_000

// Requests run one after another: a close must not overtake the switch it follows. A request still waiting
// after the limit is left to finish on its own and the next one starts.
export function createSerialQueue(limitMs: number = QUEUED_CALL_LIMIT_MS): (task: () => Promise<void>) => Promise<void> {
  let tail: Promise<void> = Promise.resolve()
  const limited = (task: () => Promise<void>): Promise<void> =>
    new Promise<void>((resolve) => {
      const timer = setTimeout(resolve, limitMs)
      const done = (): void => {
        clearTimeout(timer)
        resolve()
      }
      try {
        task().then(done, done)
      } catch {
        done()
      }
    })
  return (task) => {
    const run = tail.then(() => limited(task)).catch(() => undefined)
    tail = run
    return run
  }
}
