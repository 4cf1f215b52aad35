import { describe, expect, it } from 'vitest'
import { DEFAULT_FONT_OPTIONS, fontChoicesFrom, keepingChosen, type CloudFont, type HostFonts } from './font-options'

const cloud: CloudFont[] = [{ family: 'YouSheBiaoTiHei', nameCn: '优设标题黑', fileName: 'ysbth.ttf' }]
const host: HostFonts = { dir: '/fonts', fonts: [{ file: 'ysbth.ttf', families: ['YouSheBiaoTiHei'] }, { file: 'noto.ttf', families: ['Noto Sans'] }] }
const fileUrl = (file: string, dir: string) => `asset://${dir}/${file}`

describe('the font choices from what is known of the two lists', () => {
  it.each([
    [
      'both read: the cloud names its fonts, the host gives them faces',
      cloud,
      host,
      { values: ['YouSheBiaoTiHei'], faces: ['asset:///fonts/ysbth.ttf'] },
    ],
    [
      'the host list unread: the cloud fonts without faces',
      cloud,
      undefined,
      { values: ['YouSheBiaoTiHei'], faces: [] },
    ],
    [
      'the cloud list unread: the installed families stand in',
      undefined,
      host,
      { values: ['YouSheBiaoTiHei', 'Noto Sans'], faces: [] },
    ],
    [
      'neither read: the shipped fonts',
      undefined,
      undefined,
      { values: DEFAULT_FONT_OPTIONS.map((o) => o.value), faces: [] },
    ],
    [
      'an empty cloud list is an answer: no fonts',
      [],
      host,
      { values: [], faces: [] },
    ],
  ] as const)('%s', (_, cloudList, hostList, want) => {
    const choices = fontChoicesFrom(cloudList as CloudFont[] | undefined, hostList, fileUrl)
    expect({ values: choices.options.map((o) => o.value), faces: choices.faces.map((f) => f.url) }).toEqual(want)
  })
})

describe('a stored choice that the list does not hold', () => {
  const options = [
    { label: '比分条', value: 1 },
    { label: '装饰素材', value: 2 },
  ]
  it.each([
    ['held by the list: the list as it is', options, 2, options],
    ['an unread (empty) list keeps the stored id as an option of its own', [], 2, [{ label: '2', value: 2 }]],
    ['a list without it adds it last', options, 7, [...options, { label: '7', value: 7 }]],
    ['a stored text, such as a sport key or a font family', [], 'basketball', [{ label: 'basketball', value: 'basketball' }]],
    ['nothing chosen adds nothing', options, undefined, options],
    ['an empty text is nothing chosen', options, '', options],
    ['a value that is no id adds nothing', options, { id: 2 }, options],
  ] as const)('%s', (_, list, chosen, want) => {
    expect(keepingChosen(list as { label: string; value: number | string }[], chosen)).toEqual(want)
  })
})
