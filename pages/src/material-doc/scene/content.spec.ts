import { describe, expect, it } from 'vitest'
import { parse_scene_content } from './content'

const box = { tag: 'Box', width: 1920, height: 1080, children: [{ tag: 'Text', text: 'Tom &amp; Jerry say &quot;hi&quot;' }] }
const json = JSON.stringify(box)
const plainJson = JSON.stringify({ tag: 'Box', width: 1920, height: 1080, children: [{ tag: 'Text', text: 'Home 2 : 1 Guest' }] })

function htmlEscape(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;')
}

describe('parse_scene_content', () => {
  it('answers values that are not text unchanged', () => {
    expect(parse_scene_content(box)).toBe(box)
    expect(parse_scene_content(null)).toBeNull()
    expect(parse_scene_content(42)).toBe(42)
  })

  it.each([
    ['plain JSON, keeping entities inside its texts', json],
    ['JSON inside a JSON string', JSON.stringify(json)],
    ['JSON inside a JSON string with escaped quotes', JSON.stringify(plainJson).replace(/"/g, '&quot;')],
    ['JSON with numeric quote entities', plainJson.replace(/"/g, '&#34;')],
    ['JSON whose quote entities were escaped twice', plainJson.replace(/"/g, '&amp;quot;')],
    ['HTML-escaped JSON', htmlEscape(json)],
    ['JSON wrapped in extra quotes', `""${json}""`],
  ])('reads %s', (_, content) => {
    const value = parse_scene_content(content) as typeof box
    expect(value.tag).toBe('Box')
    expect(value.children).toHaveLength(1)
  })

  it('keeps entities in texts of stored JSON', () => {
    expect(parse_scene_content(json)).toEqual(box)
  })

  it('gives HTML-escaped JSON back its texts exactly', () => {
    expect(parse_scene_content(htmlEscape(json))).toEqual(box)
    expect(parse_scene_content(htmlEscape(htmlEscape(JSON.stringify(json))))).toEqual(box)
  })

  it('decodes entities only when the JSON cannot be read without', () => {
    const escaped = JSON.stringify({ tag: 'Text', text: 'a &lt; b' }).replace(/"/g, '&quot;')
    expect(parse_scene_content(escaped)).toEqual({ tag: 'Text', text: 'a < b' })
  })

  it.each([
    ['text that is not JSON', 'not json at all', 'not json at all'],
    ['an empty text', '', ''],
    ['a lone quote', '"', '"'],
    ['JSON nested deeper than six strings', [1, 2, 3, 4, 5, 6].reduce((text) => JSON.stringify(text), '{}'), '{}'],
  ])('answers %s as text', (_, content, expected) => {
    expect(parse_scene_content(content)).toBe(expected)
  })
})
