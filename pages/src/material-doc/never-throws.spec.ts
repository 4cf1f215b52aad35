import { describe, expect, it } from 'vitest'
import * as convert from './index'

// Documents and scene content come from files, the cloud and the console: no input may throw.
const HOSTILE: unknown[] = [
  undefined,
  null,
  0,
  NaN,
  'text',
  '{"tag":',
  [],
  [null, 1, 'x'],
  {},
  { tag: 'Box', children: 'none', data: 5, fill: { type: 'linear', stops: 'x' }, boxStyle: 1 },
  { tag: 'Text', text: { nested: true }, lineHeight: { type: 'percent' }, cornerRadius: [], fill: [] },
  { type: 'box', elements: 'x', children: [null, { type: 'group', children: [7] }], fill: { type: 'image' } },
  { type: 'video', w: 'wide', children: [{ type: 'text', scroll_speed: 'fast' }], quad: 'square', bg_color: [1], crop: {} },
  { elements: [null, { type: 'text', boxStyle: 'x' }, { type: 'box', children: {} }] },
]

const OPERATIONS: [string, (input: unknown) => unknown][] = [
  ['canvas_to_doc', (input) => convert.canvas_to_doc(input, 'n', 'other')],
  ['canvas_element_to_doc', (input) => convert.canvas_element_to_doc(input)],
  ['doc_to_canvas', (input) => convert.doc_to_canvas(input)],
  ['doc_element_to_canvas', (input) => convert.doc_element_to_canvas(input)],
  ['normalize_doc', (input) => convert.normalize_doc(input as never)],
  ['set_font_aliases', (input) => convert.set_font_aliases(input as never)],
  ['parse_css_gradient', (input) => convert.parse_css_gradient(input)],
  ['fill_to_css_gradient', (input) => convert.fill_to_css_gradient(input)],
  ['skew_to_canvas', (input) => convert.skew_to_canvas(input)],
  ['skew_from_canvas', (input) => convert.skew_from_canvas(input)],
  ['parse_scene_content', (input) => convert.parse_scene_content(input)],
  ['scene_material_to_doc', (input) => convert.scene_material_to_doc({ name: 'n', content: input })],
  ['doc_to_scene_content', (input) => convert.doc_to_scene_content(input as never)],
  ['director_element_to_canvas', (input) => convert.director_element_to_canvas(input as never)],
  ['patch_scene_content', (input) => convert.patch_scene_content(JSON.stringify({ tag: 'Group', children: [{ tag: 'Text', text: 'a' }] }), input as never)],
  ['patch_scene_content on content', (input) => convert.patch_scene_content(input, { type: 'text', text: 'b', w: 5 })],
]

describe.each(OPERATIONS)('%s', (_, operation) => {
  it.each(HOSTILE.map((input) => [JSON.stringify(input) ?? String(input), input]))('takes %s without throwing', (_, input) => {
    expect(() => operation(input)).not.toThrow()
    convert.set_font_aliases({})
  })
})
