import { describe, expect, it } from 'vitest'
import { bytesToBase64, createImageInliner, imageTypeOf, inlineDocImages, resolveFileAddress } from './images'
import type { ImageFetchReply } from './deps'

describe('file addresses', () => {
  it.each([
    ['', undefined],
    [undefined, undefined],
    ['https://cdn.test/a.png', 'https://cdn.test/a.png'],
    ['HTTP://cdn.test/a.png', 'HTTP://cdn.test/a.png'],
    ['//cdn.test/a.png', 'https://cdn.test/a.png'],
    ['data:image/png;base64,AA', 'data:image/png;base64,AA'],
    ['avatars/1.png', 'http://files.test/avatars/1.png'],
    ['/avatars/1.png', 'http://files.test/avatars/1.png'],
  ])('%s resolves to %s', (address, expected) => {
    expect(resolveFileAddress(address, 'http://files.test/')).toBe(expected)
  })
})

describe('image types', () => {
  it.each([
    ['http://a/x.png', 'image/png; charset=binary', 'image/png'],
    ['http://a/x.png', undefined, 'image/png'],
    ['http://a/x.JPG?v=2', '', 'image/jpeg'],
    ['http://a/x.svg#frag', undefined, 'image/svg+xml'],
    ['http://a/x.avif', undefined, 'image/avif'],
    ['http://a/x', undefined, 'application/octet-stream'],
  ])('%s with %s is %s', (address, contentType, expected) => {
    expect(imageTypeOf(address, contentType)).toBe(expected)
  })
})

describe('base64', () => {
  it('matches the platform encoder across slice boundaries', () => {
    const bytes = new Uint8Array(100_000).map((_, i) => (i * 7) % 256)
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'))
  })
})

describe('the inlined-image cache', () => {
  function inlinerWith(sizes: Record<string, number>, maxImage = 100, maxTotal = 300) {
    const fetches: string[] = []
    const inliner = createImageInliner({
      maxImageBytes: maxImage,
      maxTotalBytes: maxTotal,
      async fetchImage(url): Promise<ImageFetchReply> {
        fetches.push(url)
        const size = sizes[url]
        if (size === undefined) return { ok: false, base64: '', byteLength: 0 }
        return { ok: true, base64: 'A'.repeat(size), byteLength: size, contentType: 'image/png' }
      },
    })
    return { inliner, fetches }
  }

  it('fetches each address once, sharing a fetch that is still running', async () => {
    const { inliner, fetches } = inlinerWith({ 'http://a/1.png': 10 })
    const [a, b] = await Promise.all([inliner.inline('http://a/1.png'), inliner.inline('http://a/1.png')])
    await inliner.inline('http://a/1.png')
    expect(a).toBe(`data:image/png;base64,${'A'.repeat(10)}`)
    expect(b).toBe(a)
    expect(fetches).toEqual(['http://a/1.png'])
  })

  it('leaves other schemes, failures and oversized images as addresses', async () => {
    const { inliner, fetches } = inlinerWith({ 'http://a/big.png': 101 })
    expect(await inliner.inline('asset://localhost/x.png')).toBe('asset://localhost/x.png')
    expect(await inliner.inline('http://a/none.png')).toBe('http://a/none.png')
    expect(await inliner.inline('http://a/big.png')).toBe('http://a/big.png')
    expect(fetches).toEqual(['http://a/none.png', 'http://a/big.png'])
    // The next scene build fetches a failure again, but not the image known to be too large.
    fetches.length = 0
    expect(await inliner.inline('http://a/none.png')).toBe('http://a/none.png')
    expect(await inliner.inline('http://a/big.png')).toBe('http://a/big.png')
    expect(fetches).toEqual(['http://a/none.png'])
  })

  it('evicts the least recently used image past the total cap', async () => {
    const sizes = { 'http://a/1.png': 80, 'http://a/2.png': 80, 'http://a/3.png': 80 }
    const { inliner, fetches } = inlinerWith(sizes, 100, 250)
    await inliner.inline('http://a/1.png')
    await inliner.inline('http://a/2.png')
    await inliner.inline('http://a/1.png')
    await inliner.inline('http://a/3.png')
    expect(inliner.cachedBytes()).toBeLessThanOrEqual(250)
    fetches.length = 0
    await inliner.inline('http://a/1.png')
    await inliner.inline('http://a/3.png')
    expect(fetches).toEqual([])
    await inliner.inline('http://a/2.png')
    expect(fetches).toEqual(['http://a/2.png'])
  })
})

describe('inlining a document', () => {
  it('copies a "__proto__" key as a plain member, never as the copy\'s prototype', async () => {
    const doc = JSON.parse('{"elements":[{"__proto__":{"polluted":true},"type":"text"}]}') as { elements: object[] }
    const inliner = { inline: async (url: string) => url } as unknown as Parameters<typeof inlineDocImages>[1]
    const copy = await inlineDocImages(doc, inliner)
    const element = copy.elements[0] as Record<string, unknown>
    expect(Object.getPrototypeOf(element)).toBe(Object.prototype)
    expect(Object.prototype.hasOwnProperty.call(element, '__proto__')).toBe(true)
    expect((element as { polluted?: boolean }).polluted).toBeUndefined()
    expect(JSON.stringify(copy)).toBe(JSON.stringify(doc))
  })
})
