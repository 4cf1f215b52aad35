import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge, removeFakeBridge } from '@/bridge/fake'
import {
  clearOrphanedDocs,
  decodeDocParam,
  encodeDocParam,
  handedDocPrefix,
  handedDocReplyEvent,
  handedDocRequestEvent,
  pluginOpenRequestArgs,
  requestHandedDoc,
  takeHeldDoc,
  type HandedDocBus,
  type OpenRequestDeps,
} from './plugin-open-request'

function memoryStorage() {
  const items = new Map<string, string>()
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
    get length() {
      return items.size
    },
    key: (index: number) => Array.from(items.keys())[index] ?? null,
  }
}

function deps(now = 1_000_000): OpenRequestDeps {
  let next = 0
  return { held: new Map(), now: () => now, newKey: () => `k${++next}` }
}

// Windows that share app events: what one emits to all reaches every listener.
function sharedBus(waitMs = 10_000): HandedDocBus & { handlers: Map<string, Set<(payload: unknown) => void>> } {
  const handlers = new Map<string, Set<(payload: unknown) => void>>()
  return {
    handlers,
    waitMs,
    async listen(event, handler) {
      if (!handlers.has(event)) handlers.set(event, new Set())
      handlers.get(event)!.add(handler)
      return () => handlers.get(event)!.delete(handler)
    },
    async emitToAll(event, payload) {
      for (const handler of [...(handlers.get(event) ?? [])]) handler(payload)
    },
  }
}

const designer = '/plugin/material-designer'
const key1 = encodeURIComponent(`${handedDocPrefix}k1`)

describe('plugin:open-request', () => {
  it.each([
    ['params null', null, designer],
    ['params a text', 'load=1', designer],
    ['a load id', { load: 'tpl_01' }, `${designer}?load=tpl_01`],
    ['a numeric load', { load: 42 }, `${designer}?load=42`],
    ['load 0', { load: 0 }, designer],
    ['load "0" counts', { load: '0' }, `${designer}?load=0`],
    ['load empty', { load: '' }, designer],
    ['load false', { load: false }, designer],
    ['a load that is no material id is left out', { load: '../x' }, designer],
    ['a load with a plus is left out, not turned into a space', { load: 'a+b' }, designer],
    ['load before doc', { doc: { name: 'x' }, load: 'abc' }, `${designer}?load=abc&docKey=${key1}`],
    ['doc null', { doc: null }, designer],
  ])('%s', (_name, params, route) => {
    expect(pluginOpenRequestArgs({ pluginId: 'material-designer', params }, deps())?.route).toBe(route)
  })

  it.each([
    ['an object whose toString is no function', { toString: '1' }, 'object'],
    ['a list', ['1'], 'a list'],
    ['true', true, 'boolean'],
  ])('refuses a load that is %s, with one log line', (_name, load, kind) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    try {
      expect(pluginOpenRequestArgs({ pluginId: 'material-designer', params: { load } }, deps())).toBeNull()
      expect(warn).toHaveBeenCalledTimes(1)
      expect(String(warn.mock.calls[0][0])).toContain(kind)
    } finally {
      warn.mockRestore()
    }
  })

  it.each([['constructor'], ['__proto__'], ['toString'], ['nope'], [42], [undefined]])(
    'ignores the unknown id %j',
    (pluginId) => {
      expect(pluginOpenRequestArgs({ pluginId, params: null }, deps())).toBeNull()
    },
  )

  it.each([[null], ['games'], [[]]])('ignores the payload %j', (payload) => {
    expect(pluginOpenRequestArgs(payload, deps())).toBeNull()
  })

  it('asks for the registry window shape', () => {
    expect(pluginOpenRequestArgs({ pluginId: 'games', params: {} }, deps())).toEqual({
      name: 'games',
      title: '赛事管理',
      route: '/plugin/games',
      width: 980,
      height: 700,
      minWidth: 860,
      minHeight: 560,
      resizable: true,
      minimizable: true,
      maximizable: true,
      alwaysOnTop: false,
    })
  })

  it('hands a Chinese document over once, from the opener to the window that asks for it', async () => {
    const given = deps()
    const doc = { name: '比分牌', elements: [{ text: '主队 ✓' }] }
    const args = pluginOpenRequestArgs({ pluginId: 'material-designer', params: { doc } }, given)
    const key = decodeURIComponent(new URLSearchParams(args!.route.split('?')[1]).get('docKey')!)
    const bus = sharedBus()
    // The main window's side of the exchange.
    await bus.listen(handedDocRequestEvent, (payload) => {
      const asked = (payload as { key: string }).key
      void bus.emitToAll(handedDocReplyEvent, { key: asked, doc: takeHeldDoc(asked, given.held) ?? null })
    })
    expect(decodeDocParam((await requestHandedDoc(key, bus))!)).toEqual(doc)
    expect(await requestHandedDoc(key, bus)).toBeUndefined()
    expect(given.held.size).toBe(0)
    expect(bus.handlers.get(handedDocReplyEvent)?.size).toBe(0)
  })

  it('a window whose opener does not answer stops waiting', async () => {
    vi.useFakeTimers()
    const pending = requestHandedDoc(`${handedDocPrefix}k1`, sharedBus(5_000))
    await vi.advanceTimersByTimeAsync(5_000)
    expect(await pending).toBeUndefined()
    vi.useRealTimers()
  })

  it('drops documents no window picked up', () => {
    const given = deps()
    given.held.set(`${handedDocPrefix}old`, { at: 1_000_000 - 11 * 60 * 1000, doc: 'e30=' })
    given.held.set(`${handedDocPrefix}fresh`, { at: 1_000_000 - 60 * 1000, doc: 'e30=' })
    pluginOpenRequestArgs({ pluginId: 'material-designer', params: { doc: {} } }, given)
    expect(Array.from(given.held.keys()).sort()).toEqual([`${handedDocPrefix}fresh`, `${handedDocPrefix}k1`].sort())
  })

  it('gives out only keys of handed documents', () => {
    const held = new Map([['app-locale', { at: 0, doc: 'x' }]])
    expect(takeHeldDoc('app-locale', held)).toBeUndefined()
    expect(takeHeldDoc(42, held)).toBeUndefined()
    expect(held.size).toBe(1)
  })

  it('clears documents an earlier run left in page storage, and nothing else', () => {
    const storage = memoryStorage()
    storage.setItem(`${handedDocPrefix}a`, '{}')
    storage.setItem(`${handedDocPrefix}b`, '{}')
    storage.setItem('app-locale', 'en')
    clearOrphanedDocs(storage)
    expect(Array.from(storage.items.keys())).toEqual(['app-locale'])
  })

  it.each([
    [{ a: 1 }, 'eyJhIjoxfQ=='],
    ['中文', 'IuS4reaWhyI='],
  ])('encodes %j as UTF-8 base64', (value, expected) => {
    expect(encodeDocParam(value)).toBe(expected)
    expect(decodeDocParam(expected)).toEqual(value)
  })
})

describe('the main window\'s handler', () => {
  afterEach(() => {
    removeFakeBridge()
    vi.unstubAllGlobals()
  })

  // A full page storage (one 4 MB image, or two 2 MB documents in a row) is played by one that refuses
  // every write.
  it('opens the window for large documents in a row whatever page storage does, and hands each over', async () => {
    const bridge = installFakeBridge({ emit_to_all_renderer: null })
    const storage = memoryStorage()
    storage.setItem(`${handedDocPrefix}orphan`, '{}')
    storage.setItem = () => {
      throw new DOMException('quota', 'QuotaExceededError')
    }
    vi.stubGlobal('localStorage', storage)
    vi.resetModules()
    const { installPluginOpenRequestHandler } = await import('./plugin-open-request')
    await installPluginOpenRequestHandler()
    expect(storage.items.size).toBe(0)
    const big = { image: 'data:image/png;base64,' + 'A'.repeat(64 * 1024) }
    bridge.deliver('plugin:open-request', { pluginId: 'material-designer', params: { doc: big } })
    bridge.deliver('plugin:open-request', { pluginId: 'material-designer', params: { doc: { ...big, n: 2 } } })
    await vi.waitFor(() => expect(bridge.emitted.filter((e) => e.event === 'request-create-window')).toHaveLength(2))
    const routes = bridge.emitted.map((e) => (e.payload as { route: string }).route)
    const keys = routes.map((route) => decodeURIComponent(new URLSearchParams(route.split('?')[1]).get('docKey')!))
    bridge.deliver(handedDocRequestEvent, { key: keys[1] })
    await vi.waitFor(() => expect(bridge.calls.filter((c) => c.command === 'emit_to_all_renderer')).toHaveLength(1))
    const reply = bridge.calls[bridge.calls.length - 1].args as { channel: string; data: { key: string; doc: string } }
    expect(reply.channel).toBe(handedDocReplyEvent)
    expect(reply.data.key).toBe(keys[1])
    expect(decodeDocParam(reply.data.doc)).toEqual({ ...big, n: 2 })
  }, 30_000)
})
