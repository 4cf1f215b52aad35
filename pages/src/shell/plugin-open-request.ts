// The main window turns a hub client's "plugin:open-request" into a tool window. A document handed along
// stays with the main window under a one-time key named in the route (a route of a few megabytes never
// loads), and the opened window asks for it with "handed-doc:request". Page storage is no place for it: a
// few megabytes fill it, and a full storage must never keep the window from opening.
import { emit } from '@/bridge'
import { emitToAll, onAppEvent } from './window-client'
import { toolWindowArgs, toolWindowById } from './tool-windows'

// Earlier builds kept handed documents in page storage under this prefix; what is left there is cleared.
export const handedDocPrefix = 'velko.handed-doc.'
export const handedDocRequestEvent = 'handed-doc:request'
export const handedDocReplyEvent = 'handed-doc:reply'
// Documents a window never picked up (it failed to open) are dropped after this long.
const handedDocLifetimeMs = 10 * 60 * 1000
// How long an opened window waits for the main window's answer.
const handedDocWaitMs = 10_000

const materialIdRule = /^[A-Za-z0-9_-]{1,64}$/

// The JSON text of value as UTF-8, in standard base64 with padding (btoa alone throws on Chinese).
export function encodeDocParam(value: unknown): string {
  const bytes = new TextEncoder().encode(JSON.stringify(value))
  let binary = ''
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  }
  return btoa(binary)
}

export function decodeDocParam(text: string): unknown {
  const binary = atob(text)
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0))
  return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes))
}

interface HandedDoc {
  at: number
  doc: string
}

export interface OpenRequestDeps {
  /** The documents this main window holds for the windows it opened, by key. */
  held: Map<string, HandedDoc>
  now: () => number
  newKey: () => string
}

const heldDocs = new Map<string, HandedDoc>()

const browserDeps = (): OpenRequestDeps => ({
  held: heldDocs,
  now: () => Date.now(),
  newKey: () => crypto.randomUUID(),
})

function loadCounts(load: unknown): boolean {
  return load !== undefined && load !== null && load !== '' && load !== false && load !== 0
}

function sweepStaleDocs(deps: OpenRequestDeps): void {
  for (const [key, kept] of deps.held) {
    if (!(deps.now() - kept.at < handedDocLifetimeMs)) deps.held.delete(key)
  }
}

// Removes the handed documents an earlier run left in page storage; storage that fails is left alone.
export function clearOrphanedDocs(storage: Pick<Storage, 'key' | 'removeItem' | 'length'>): void {
  try {
    const orphans: string[] = []
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i)
      if (key?.startsWith(handedDocPrefix)) orphans.push(key)
    }
    orphans.forEach((key) => storage.removeItem(key))
  } catch {
    // Nothing here is needed to open a window.
  }
}

// The window request for one "plugin:open-request", or null when it names no tool window. A `load` that
// is no material id is left out; the window still opens. A `load` that is neither text nor a number (an
// object, a list) is a client's mistake that no reading would get right: the request is refused, with
// one log line.
export function pluginOpenRequestArgs(payload: unknown, deps: OpenRequestDeps = browserDeps()) {
  if (!payload || typeof payload !== 'object') return null
  const { pluginId, params } = payload as { pluginId?: unknown; params?: unknown }
  const entry = toolWindowById(pluginId)
  if (!entry) return null
  const given = params && typeof params === 'object' ? (params as { load?: unknown; doc?: unknown }) : {}
  if (loadCounts(given.load) && typeof given.load !== 'string' && typeof given.load !== 'number') {
    const kind = Array.isArray(given.load) ? 'a list' : typeof given.load
    console.warn(`plugin:open-request for ${entry.id} refused: its "load" is ${kind}, not a material id`)
    return null
  }
  const parts: string[] = []
  if (loadCounts(given.load) && materialIdRule.test(String(given.load))) {
    parts.push('load=' + encodeURIComponent(String(given.load)))
  }
  if (given.doc !== undefined && given.doc !== null) {
    sweepStaleDocs(deps)
    try {
      const key = handedDocPrefix + deps.newKey()
      deps.held.set(key, { at: deps.now(), doc: encodeDocParam(given.doc) })
      parts.push('docKey=' + encodeURIComponent(key))
    } catch {
      // A document that cannot be written as JSON (a cycle cannot come from a hub message, but be sure)
      // is left out; the window still opens.
    }
  }
  const route = parts.length ? `${entry.route}?${parts.join('&')}` : entry.route
  return toolWindowArgs(entry, route)
}

// The held document for key, given out once.
export function takeHeldDoc(key: unknown, held: Map<string, HandedDoc> = heldDocs): string | undefined {
  if (typeof key !== 'string' || !key.startsWith(handedDocPrefix)) return undefined
  const kept = held.get(key)
  held.delete(key)
  return kept?.doc
}

export interface HandedDocBus {
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>
  emitToAll(event: string, payload: unknown): Promise<void>
  waitMs: number
}

const browserBus = (): HandedDocBus => ({
  listen: (event, handler) => onAppEvent(event, handler),
  emitToAll: (event, payload) => emitToAll(event, payload),
  waitMs: handedDocWaitMs,
})

// The `doc` text (base64 of the document's UTF-8 JSON, as encodeDocParam makes it) handed to this window
// under key, asked of the main window; undefined when it has none or does not answer in time. The opened
// page calls this with its route's `docKey` and decodes the text as it would a `doc` parameter.
export async function requestHandedDoc(key: string, bus: HandedDocBus = browserBus()): Promise<string | undefined> {
  if (!key.startsWith(handedDocPrefix)) return undefined
  let finish!: (doc: string | undefined) => void
  const answered = new Promise<string | undefined>((resolve) => (finish = resolve))
  const stop = await bus.listen(handedDocReplyEvent, (payload) => {
    const reply = payload as { key?: unknown; doc?: unknown } | null
    if (reply && reply.key === key) finish(typeof reply.doc === 'string' ? reply.doc : undefined)
  })
  const timer = setTimeout(() => finish(undefined), bus.waitMs)
  try {
    await bus.emitToAll(handedDocRequestEvent, { key })
    return await answered
  } catch {
    return undefined
  } finally {
    clearTimeout(timer)
    stop()
  }
}

let installed = false

// Installed once by the main window; the request is raised without waiting for its answer.
export async function installPluginOpenRequestHandler(): Promise<void> {
  if (installed) return
  installed = true
  clearOrphanedDocs(window.localStorage)
  await onAppEvent('plugin:open-request', (payload) => {
    const args = pluginOpenRequestArgs(payload)
    if (args) emit('request-create-window', args).catch(() => undefined)
  })
  await onAppEvent(handedDocRequestEvent, (payload) => {
    const key = payload && typeof payload === 'object' ? (payload as { key?: unknown }).key : undefined
    if (typeof key !== 'string' || !key.startsWith(handedDocPrefix)) return
    // A key no longer held (taken, or swept) is answered too, so the window does not wait it out.
    const doc = takeHeldDoc(key) ?? null
    emitToAll(handedDocReplyEvent, { key, doc }).catch(() => undefined)
  })
}
