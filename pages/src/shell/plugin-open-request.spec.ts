import { describe, expect, it } from 'vitest'
import {
  decodeDocParam,
  encodeDocParam,
  handedDocPrefix,
  pluginOpenRequestArgs,
  takeHandedDoc,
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

function deps(now = 1_000_000): OpenRequestDeps & { storage: ReturnType<typeof memoryStorage> } {
  let next = 0
  return { storage: memoryStorage(), now: () => now, newKey: () => `k${++next}` }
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
      resizable: true,
      minimizable: true,
      maximizable: true,
      alwaysOnTop: false,
    })
  })

  it('hands a Chinese document over once through page storage', () => {
    const given = deps()
    const doc = { name: '比分牌', elements: [{ text: '主队 ✓' }] }
    const args = pluginOpenRequestArgs({ pluginId: 'material-designer', params: { doc } }, given)
    const key = decodeURIComponent(new URLSearchParams(args!.route.split('?')[1]).get('docKey')!)
    const text = takeHandedDoc(key, given.storage)
    expect(decodeDocParam(text!)).toEqual(doc)
    expect(takeHandedDoc(key, given.storage)).toBeUndefined()
    expect(given.storage.items.size).toBe(0)
  })

  it('sweeps documents no window picked up', () => {
    const given = deps()
    given.storage.setItem(`${handedDocPrefix}old`, JSON.stringify({ at: 1_000_000 - 11 * 60 * 1000, doc: 'e30=' }))
    given.storage.setItem(`${handedDocPrefix}fresh`, JSON.stringify({ at: 1_000_000 - 60 * 1000, doc: 'e30=' }))
    given.storage.setItem('app-locale', 'en')
    pluginOpenRequestArgs({ pluginId: 'material-designer', params: { doc: {} } }, given)
    expect(Array.from(given.storage.items.keys()).sort()).toEqual(
      ['app-locale', `${handedDocPrefix}fresh`, `${handedDocPrefix}k1`].sort(),
    )
  })

  it('takes only keys of handed documents', () => {
    const storage = memoryStorage()
    storage.setItem('app-locale', 'en')
    expect(takeHandedDoc('app-locale', storage)).toBeUndefined()
    expect(storage.getItem('app-locale')).toBe('en')
  })

  it.each([
    [{ a: 1 }, 'eyJhIjoxfQ=='],
    ['中文', 'IuS4reaWhyI='],
  ])('encodes %j as UTF-8 base64', (value, expected) => {
    expect(encodeDocParam(value)).toBe(expected)
    expect(decodeDocParam(expected)).toEqual(value)
  })
})
