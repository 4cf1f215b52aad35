import { afterEach, describe, expect, it, vi } from 'vitest'
import { cssUrl, fontFaceSources, fontFileUrl } from './fonts'
import { installFakeBridge, removeFakeBridge } from '@/bridge/fake'

const assets = { '优设标题黑.ttf': '/assets/youshe-abc.ttf' }
const scheme = (path: string) => `asset://localhost/${encodeURIComponent(path)}`

describe('font faces from the fonts folder', () => {
  it.each([
    [
      'a carried face loads from the page asset, not the folder',
      { dir: '/opt/velko/fonts/', fonts: [{ file: '优设标题黑.ttf', families: ['优设标题黑'] }] },
      [{ name: '优设标题黑', url: '/assets/youshe-abc.ttf' }],
    ],
    [
      'a family unlike the stem of an upper-case extension gives two names on one folder URL',
      { dir: '/opt/velko/fonts', fonts: [{ file: 'Digits.TTF', families: ['DS Digital'] }] },
      [
        { name: 'DS Digital', url: scheme('/opt/velko/fonts/Digits.TTF') },
        { name: 'Digits', url: scheme('/opt/velko/fonts/Digits.TTF') },
      ],
    ],
    [
      'a family equal to the stem gives one',
      { dir: 'C:\\fonts\\\\', fonts: [{ file: 'Dingbats.otf', families: ['Dingbats'] }] },
      [{ name: 'Dingbats', url: scheme('C:\\fonts/Dingbats.otf') }],
    ],
    [
      'families first, each name once, collections drop their extension',
      { dir: '/f', fonts: [{ file: 'Pack.ttc', families: ['B', 'A', 'B'] }] },
      [
        { name: 'B', url: scheme('/f/Pack.ttc') },
        { name: 'A', url: scheme('/f/Pack.ttc') },
        { name: 'Pack', url: scheme('/f/Pack.ttc') },
      ],
    ],
    [
      'an unreadable file still answers to its stem; other extensions stay',
      { dir: '/f', fonts: [{ file: 'broken.woff', families: [] }] },
      [{ name: 'broken.woff', url: scheme('/f/broken.woff') }],
    ],
    [
      "a name with an apostrophe stays as it is",
      { dir: '/f', fonts: [{ file: "a'b.ttf", families: ["Jo's Face"] }] },
      [
        { name: "Jo's Face", url: scheme("/f/a'b.ttf") },
        { name: "a'b", url: scheme("/f/a'b.ttf") },
      ],
    ],
  ])('%s', (_name, list, expected) => {
    expect(fontFaceSources(list, assets, scheme)).toEqual(expected)
  })

  it('takes the carried asset only for its exact file name', () => {
    expect(fontFileUrl('优设标题黑.ttf', '/f', assets, scheme)).toBe('/assets/youshe-abc.ttf')
    expect(fontFileUrl('constructor', '/f', assets, scheme)).toBe(scheme('/f/constructor'))
  })

  it.each([
    ['asset://localhost/a.ttf', 'url("asset://localhost/a.ttf")'],
    ['a"b\\c', 'url("a\\"b\\\\c")'],
    ['line\nbreak', 'url("line\\a break")'],
  ])('quotes the source %j safely', (url, expected) => {
    expect(cssUrl(url)).toBe(expected)
  })
})

describe('listFontsOnce', () => {
  afterEach(removeFakeBridge)

  it('shares one question and asks again after a failure', async () => {
    vi.resetModules()
    const { listFontsOnce } = await import('./fonts')
    let answer: unknown = new Error('no folder')
    const bridge = installFakeBridge({ list_fonts: () => answer })
    await expect(listFontsOnce()).rejects.toThrow('no folder')
    answer = { dir: '/f', fonts: [] }
    const [a, b] = await Promise.all([listFontsOnce(), listFontsOnce()])
    expect(a).toEqual({ dir: '/f', fonts: [] })
    expect(b).toBe(a)
    await listFontsOnce()
    expect(bridge.calls.filter((c) => c.command === 'list_fonts')).toHaveLength(2)
  })
})
