import { describe, expect, it } from 'vitest'
import { decodeDocParam, encodeDocParam } from '@/shell/plugin-open-request'
import { queryOfRoute, readDesignerQuery, takeSceneDoc } from './query'

describe('the window query', () => {
  it.each([
    [{}, { kind: 'new' }],
    [{ load: '11' }, { kind: 'local', id: '11' }],
    [{ load: '11', docKey: 'velko.handed-doc.k' }, { kind: 'scene', id: '11', docKey: 'velko.handed-doc.k' }],
    [{ docKey: 'velko.handed-doc.k' }, { kind: 'scene', id: '', docKey: 'velko.handed-doc.k' }],
    [{ load: ['7', '8'] }, { kind: 'local', id: '7' }],
    // A raw document in the route is never read: documents travel through page storage.
    [{ doc: encodeDocParam({ elements: [] }) }, { kind: 'new' }],
  ])('%j opens %j', (query, expected) => {
    expect(readDesignerQuery(query)).toEqual(expected)
  })

  it.each([
    ['/plugin/material-designer', {}],
    ['/plugin/material-designer?load=a1', { load: 'a1' }],
    ['/plugin/material-designer?load=a1&docKey=velko.handed-doc.k%2B1', { load: 'a1', docKey: 'velko.handed-doc.k+1' }],
    ['/plugin/material-designer?load=a1&load=b2', { load: 'a1' }],
  ])('a repeated route %s asks for %j', (route, expected) => {
    expect(queryOfRoute(route)).toEqual(expected)
  })
})

describe('the handed scene document', () => {
  const store = new Map<string, string>()
  const take = (key: string) => {
    const value = store.get(key)
    store.delete(key)
    return value
  }

  it.each([
    ['a document', encodeDocParam({ name: 'x', elements: [] }), true],
    ['no entry (the page was reloaded)', undefined, false],
    ['text that is not base64', '%%%', false],
    ['JSON that is not an object', encodeDocParam([1, 2]), false],
    ['an object without an element list', encodeDocParam({ name: 'x', elements: {} }), false],
  ])('%s opens: %s', (_, text, opens) => {
    if (text !== undefined) store.set('k', text)
    const doc = takeSceneDoc('k', take, decodeDocParam)
    expect(doc !== null).toBe(opens)
    expect(store.has('k')).toBe(false)
  })
})
