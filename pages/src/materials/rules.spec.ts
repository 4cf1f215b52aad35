import { describe, expect, it } from 'vitest'
import { createdDate, docForScene, heldMarketCopy, newMarketCopyId, obtainedDoc, publishProblem, thumbnailFile, type PublishForm } from './rules'

describe('market copy ids', () => {
  it.each([
    ['zero draws', () => 0, '000000'],
    ['top draws', () => 0.999, 'zzzzzz'],
  ])('%s give "mm", base-36 time and six characters', (_name, random, tail) => {
    expect(newMarketCopyId(1_700_000_000_000, random)).toBe(`mm${(1_700_000_000_000).toString(36)}${tail}`)
  })

  it('always has six random characters with the real generator', () => {
    for (let i = 0; i < 200; i++) expect(newMarketCopyId(0)).toMatch(/^mm0[0-9a-z]{6}$/)
  })
})

describe('a market item held locally', () => {
  const entries = [
    { id: 'mm-501', source_market_id: 501 },
    { id: 'own', source_market_id: undefined },
    { id: 'mmabc', source_market_id: 502 },
    { id: 'mmdef', source_market_id: 501 },
  ]
  it.each([
    ['an obtained copy is found', 502, 'mmabc'],
    ['the working copy of a publication is not a held copy', 501, 'mmdef'],
    ['no copy of an item never obtained', 503, undefined],
  ])('%s', (_name, itemId, found) => {
    expect(heldMarketCopy(entries, itemId)?.id).toBe(found)
  })
})

describe('obtained document', () => {
  it.each([
    ['answered name and id win', { content: '', name: '夺冠比分条', sourceId: 42 }, { name: 'own', sourceMarketId: 7 }, '夺冠比分条', 42],
    ['document name when none answered', { content: '' }, { name: 'own', sourceMarketId: 7 }, 'own', 7],
    ['fallback name, id kept only as an integer', { content: '', sourceId: '12' }, {}, '素材市场素材', 12],
    ['a non-integer id is left out', { content: '', sourceId: 1.5 as number }, { sourceMarketId: 'x' }, '素材市场素材', undefined],
  ])('%s', (_name, reply, parsed, name, sourceId) => {
    const doc = obtainedDoc(reply, parsed)
    expect(doc.name).toBe(name)
    expect(doc.sourceMarketId).toBe(sourceId)
  })
})

describe('document for the scene', () => {
  const doc = (first: Record<string, unknown> | undefined) => ({ x: 100, y: 50, elements: first ? [first] : [] })
  it.each([
    ['group at the position', { type: 'group', x: 100, y: 50 }, 0, 0],
    ['box within half a pixel', { type: 'box', x: 100.4, y: 49.6 }, 0, 0],
    ['group further away', { type: 'group', x: 100.6, y: 50 }, 100, 50],
    ['text at the position', { type: 'text', x: 100, y: 50 }, 100, 50],
    ['no elements', undefined, 100, 50],
  ])('%s', (_name, first, x, y) => {
    expect(docForScene(doc(first))).toMatchObject({ x, y })
  })
})

describe('created date', () => {
  it.each([
    ['2025-06-01 17:30', '2025-06-02'], // UTC evening is the next morning in Shanghai
    ['2025-06-01 15:59', '2025-06-01'],
    ['', ''],
    ['not a time', 'not a time'],
  ])('%s shows as %s', (stored, shown) => {
    expect(createdDate(stored)).toBe(shown)
  })
})

describe('publish form checks', () => {
  const good: PublishForm = { name: '比分条', categoryId: 1, sportIds: [], mtrType: 'score_bar', priceType: 'paid', price: 9.9, description: '' }
  it.each([
    ['a good form', {}, null],
    ['blank name first', { name: '  ', categoryId: undefined }, 'namePlaceholder'],
    ['no category', { categoryId: undefined }, 'categoryRequired'],
    ['paid below 1', { price: 0.5 }, 'priceRequired'],
    ['paid above 10000', { price: 10000.01 }, 'priceRange'],
    ['free ignores the price', { priceType: 'free' as const, price: 0 }, null],
    ['description of 201 characters', { description: '字'.repeat(201) }, 'descriptionLong'],
    ['description of 200 characters', { description: '字'.repeat(200) }, null],
  ])('%s', (_name, change, problem) => {
    expect(publishProblem({ ...good, ...change })).toBe(problem)
  })
})

describe('thumbnail file', () => {
  it.each([
    ['data:image/png;base64,iVBO', 'thumbnail.png', 'image/png'],
    ['data:image/jpeg;base64,/9j/', 'thumbnail.jpg', 'image/jpeg'],
    ['data:image/webp;base64,UklG', 'thumbnail.webp', 'image/webp'],
    ['data:;base64,iVBO', 'thumbnail.png', 'image/png'],
  ])('%s', (url, name, type) => {
    expect(thumbnailFile(url)).toMatchObject({ name, type })
  })
  it('refuses what is not a data URL', () => {
    expect(thumbnailFile('/uploads/a.png')).toBeNull()
  })
})
