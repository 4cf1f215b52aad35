import { describe, expect, it } from 'vitest'
import { FILE_LIMIT, fileRefusal } from './file-rules'

describe('picked files', () => {
  it.each([
    ['a PNG picture', { type: 'image/png', name: 'a.png', size: 10 }, 'image', null],
    ['a GIF picture', { type: 'image/gif', name: 'a.gif', size: 10 }, 'image', 'designer.files.imageType'],
    ['a picture at the limit', { type: 'image/jpeg', name: 'a.jpg', size: FILE_LIMIT }, 'image', null],
    ['a picture over the limit', { type: 'image/jpeg', name: 'a.jpg', size: FILE_LIMIT + 1 }, 'image', 'designer.files.imageSize'],
    ['an SVG known by its name only', { type: '', name: 'LOGO.SVG', size: 10 }, 'svg', null],
    ['a PNG offered as SVG', { type: 'image/png', name: 'a.png', size: 10 }, 'svg', 'designer.files.svgType'],
    ['an SVG over the limit', { type: 'image/svg+xml', name: 'a.svg', size: FILE_LIMIT + 1 }, 'svg', 'designer.files.svgSize'],
    ['a GIF replacing a picture', { type: 'image/gif', name: 'a.gif', size: 10 }, 'replace', null],
    ['a large replacement', { type: 'image/gif', name: 'a.gif', size: FILE_LIMIT + 1 }, 'replace', 'designer.files.imageSize'],
  ] as const)('%s', (_, file, purpose, expected) => {
    expect(fileRefusal(file, purpose)).toBe(expected)
  })
})
