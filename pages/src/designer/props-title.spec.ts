import { afterEach, describe, expect, it } from 'vitest'
import { set_font_aliases } from '@/material-doc'
import { propsTitle, shownFontFamily } from './props-title'

const zh: Record<string, string> = {
  'designer.props.board': '画板属性',
  'designer.props.suffix': ' 属性',
  'designer.kinds.Path': '路径',
  'designer.kinds.Star': '星形',
  'designer.kinds.Image': '图片',
  'designer.kinds.SVG': 'SVG',
  'designer.kinds.Rect': '矩形',
  'designer.kinds.Text': '文本',
  'designer.roles.homeTeamScoreText': '主队得分',
  'designer.props.withRole': '{title}（{role}）',
}
const t = (key: string, named: Record<string, string> = {}) =>
  (zh[key] ?? key).replace(/\{(\w+)\}/g, (_all, name: string) => named[name] ?? '')

afterEach(() => set_font_aliases({}))

describe('the properties title', () => {
  it.each([
    ['a rectangle, by its tag', { tag: 'Rect', kind: 'Rect', role: '' }, 'Rect 属性'],
    ['a text, by its tag, with its role', { tag: 'Text', kind: 'Text', role: 'homeTeamScoreText' }, 'Text 属性（主队得分）'],
    ['a line, by its tag', { tag: 'Line', kind: 'Line', role: '' }, 'Line 属性'],
    ['a path, by its kind', { tag: 'Path', kind: 'Path', role: '' }, '路径 属性'],
    ['a star, by its kind', { tag: 'Star', kind: 'Star', role: '' }, '星形 属性'],
    ['a picture, by its kind', { tag: 'Image', kind: 'Image', role: '' }, '图片 属性'],
    ['an SVG, by its kind', { tag: 'Image', kind: 'SVG', role: '' }, 'SVG 属性'],
    ['a box, as a board', { tag: 'Box', kind: 'Box', role: '' }, '画板属性'],
    ['a group, as a board', { tag: 'Group', kind: 'Group', role: '' }, '画板属性'],
    ['nothing', { tag: '', kind: '', role: '' }, ''],
  ])('%s', (_, element, expected) => {
    expect(propsTitle(element, t)).toBe(expected)
  })
})

describe('the font select', () => {
  it.each([
    ['a display name the alias map knows', '站酷快乐体', 'ZCOOL KuaiLe'],
    ['a family', 'ZCOOL KuaiLe', 'ZCOOL KuaiLe'],
    ['a family nobody named', 'Serif Other', 'Serif Other'],
    ['no family', undefined, 'sans-serif'],
  ])('shows %s as its family', (_, family, shown) => {
    set_font_aliases({ 站酷快乐体: 'ZCOOL KuaiLe', 'ZCOOL KuaiLe': 'ZCOOL KuaiLe' })
    expect(shownFontFamily(family)).toBe(shown)
  })
})
