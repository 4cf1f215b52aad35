// The main window turns a hub client's "plugin:open-request" into a tool window. A document handed along
// travels through page storage under a one-time key named in the route: a route of a few megabytes never
// loads and leaves the window hidden although the host answered.
import { emit } from '@/bridge'
import { onAppEvent } from './window-client'
import { toolWindowArgs, toolWindowById } from './tool-windows'

export const handedDocPrefix = 'velko.handed-doc.'
// Documents a window never picked up (it failed to open) are swept after this long.
const handedDocLifetimeMs = 10 * 60 * 1000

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

export interface DocStore {
  getItem(key: string): string | null
  setItem(key: string, value: string): void
  removeItem(key: string): void
  readonly length: number
  key(index: number): string | null
}

export interface OpenRequestDeps {
  storage: DocStore
  now: () => number
  newKey: () => string
}

const browserDeps = (): OpenRequestDeps => ({
  storage: window.localStorage,
  now: () => Date.now(),
  newKey: () => crypto.randomUUID(),
})

function loadCounts(load: unknown): boolean {
  return load !== undefined && load !== null && load !== '' && load !== false && load !== 0
}

function sweepStaleDocs(deps: OpenRequestDeps): void {
  const stale: string[] = []
  for (let i = 0; i < deps.storage.length; i++) {
    const key = deps.storage.key(i)
    if (!key?.startsWith(handedDocPrefix)) continue
    try {
      const kept = JSON.parse(deps.storage.getItem(key) ?? '') as HandedDoc
      if (!(deps.now() - kept.at < handedDocLifetimeMs)) stale.push(key)
    } catch {
      stale.push(key)
    }
  }
  stale.forEach((key) => deps.storage.removeItem(key))
}

// The window request for one "plugin:open-request", or null when it names no tool window. A `load` that
// is no material id is left out; the window still opens.
export function pluginOpenRequestArgs(payload: unknown, deps: OpenRequestDeps = browserDeps()) {
  if (!payload || typeof payload !== 'object') return null
  const { pluginId, params } = payload as { pluginId?: unknown; params?: unknown }
  const entry = toolWindowById(pluginId)
  if (!entry) return null
  const given = params && typeof params === 'object' ? (params as { load?: unknown; doc?: unknown }) : {}
  const parts: string[] = []
  if (loadCounts(given.load) && materialIdRule.test(String(given.load))) {
    parts.push('load=' + encodeURIComponent(String(given.load)))
  }
  if (given.doc !== undefined && given.doc !== null) {
    sweepStaleDocs(deps)
    const key = handedDocPrefix + deps.newKey()
    const kept: HandedDoc = { at: deps.now(), doc: encodeDocParam(given.doc) }
    deps.storage.setItem(key, JSON.stringify(kept))
    parts.push('docKey=' + encodeURIComponent(key))
  }
  const route = parts.length ? `${entry.route}?${parts.join('&')}` : entry.route
  return toolWindowArgs(entry, route)
}

// The `doc` text (base64 of the document's UTF-8 JSON, as encodeDocParam makes it) handed to this window
// under key; read once and removed. Undefined when there is none. The opened page calls this with its
// route's `docKey` and decodes the text as it would a `doc` parameter.
export function takeHandedDoc(key: string, storage: DocStore = window.localStorage): string | undefined {
  if (!key.startsWith(handedDocPrefix)) return undefined
  const text = storage.getItem(key)
  storage.removeItem(key)
  if (text === null) return undefined
  try {
    const kept = JSON.parse(text) as HandedDoc
    return typeof kept.doc === 'string' ? kept.doc : undefined
  } catch {
    return undefined
  }
}

let installed = false

// Installed once by the main window; the request is raised without waiting for its answer.
export async function installPluginOpenRequestHandler(): Promise<void> {
  if (installed) return
  installed = true
  await onAppEvent('plugin:open-request', (payload) => {
    const args = pluginOpenRequestArgs(payload)
    if (args) emit('request-create-window', args).catch(() => undefined)
  })
}
