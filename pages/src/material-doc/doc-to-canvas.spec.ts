import { afterEach, describe, expect, it } from 'vitest'
import { doc_element_to_canvas, doc_to_canvas } from './doc-to-canvas'
import { set_font_aliases } from './font-aliases'
import { round3 } from './numbers'
import { SKEW_LIMIT, skew_from_canvas, skew_to_canvas } from './skew'
import type { DocElement } from './types'

afterEach(() => set_font_aliases({}))

const tan85 = (Math.tan((85 * Math.PI) / 180) * 180) / Math.PI

describe('skew', () => {
  it.each([
    [0, 0],
    [undefined, 0],
    [45, 180 / Math.PI],
    [85, tan85],
    [90, tan85],
    [-120, -tan85],
    ['30', 0],
  ])('skew_to_canvas(%j)', (angle, value) => {
    expect(skew_to_canvas(angle)).toBeCloseTo(value, 9)
  })

  it.each([
    [0, 0],
    [null, 0],
    [180 / Math.PI, 45],
    [tan85, 85],
    [tan85 * 2, SKEW_LIMIT],
    [-1e9, -SKEW_LIMIT],
  ])('skew_from_canvas(%j)', (value, angle) => {
    expect(skew_from_canvas(value)).toBeCloseTo(angle, 9)
  })
})

describe('doc_element_to_canvas', () => {
  it('rounds on each side: 90 degrees is stored as 1.571 radians and comes back as 90.012', () => {
    expect(doc_element_to_canvas({ type: 'rect', x: 0, y: 0, rotation: 1.571 })!.rotation).toBe(90.012)
  })

  it('writes the common keys with their defaults', () => {
    const node = doc_element_to_canvas({ type: 'group', x: 1.23456, y: 2, skewX: 90, role: 'liveTimeText', visible: false, zIndex: 3 })
    expect(node).toEqual({
      tag: 'Group',
      x: 1.235,
      y: 2,
      opacity: 1,
      scaleX: 1,
      scaleY: 1,
      rotation: 0,
      visible: false,
      skewX: round3(tan85),
      skewY: 0,
      zIndex: 3,
      className: 'liveTimeText',
      editable: true,
      children: [],
    })
  })

  const base = { x: 0, y: 0 }
  it.each([
    ['text', { type: 'text', text: 'Hi', fontSize: 20, fill: { type: 'solid', color: '#fff' }, boxStyle: { x: 0, y: 0, width: 9, fill: { type: 'solid', color: '#000' }, cornerRadius: 2 } }, { tag: 'Text', text: 'Hi', fontSize: 20, fill: '#fff', boxStyle: { fill: '#000', cornerRadius: 2 } }],
    ['rect with a warp', { type: 'rect', width: 10, height: 5, quad: [0, 0, 1, 0, 1, 1, 0, 1.000049] }, { tag: 'Rect', width: 10, height: 5, data: { quad: [0, 0, 1, 0, 1, 1, 0, 1] } }],
    ['image', { type: 'image', width: 10, height: 5, url: 'a.png', cornerRadius: [1, 2, 3, 4, 5] }, { tag: 'Image', url: 'a.png', cornerRadius: [1, 2, 3, 4] }],
    ['svg', { type: 'svg', width: 10, height: 5, url: 'data:image/svg+xml,x', animationBindings: [{ id: 'a', clipId: 'c' }] }, { tag: 'Image', url: 'data:image/svg+xml,x', data: { matType: 'svg', animationBindings: [{ id: 'a', clipId: 'c' }] } }],
    ['lottie placeholder', { type: 'lottie', width: 30, height: 40, url: 'x.json' }, { tag: 'Image', width: 30, height: 40, url: '' }],
    ['video placeholder', { type: 'video', width: 30, height: 40 }, { tag: 'Image', width: 30, height: 40, url: '' }],
    ['path', { type: 'path', pathData: 'M0 0', fill: { type: 'image', url: 'p.png', mode: 'fit' } }, { tag: 'Path', path: 'M0 0', fill: { type: 'image', url: 'p.png', mode: 'fit' } }],
    ['line', { type: 'line', width: 50, stroke: '#f00', strokeWidth: 3 }, { tag: 'Line', width: 50, stroke: '#f00', strokeWidth: 3 }],
    ['star', { type: 'star', width: 5, height: 5, corners: 7, innerRadius: 0.3 }, { tag: 'Star', corners: 7, innerRadius: 0.3 }],
    ['ellipse', { type: 'ellipse', width: 5, height: 5, startAngle: 10, endAngle: 90 }, { tag: 'Ellipse', startAngle: 10, endAngle: 90 }],
    ['box', { type: 'box', width: 5, height: 5, fill: { type: 'linear', from: 'top', to: 'bottom', stops: [{ offset: 0, color: '#000' }] }, children: [{ type: 'rect', x: 1, y: 1 }, { type: 'sparkles', x: 0, y: 0 }] }, { tag: 'Box', fill: { type: 'linear', from: 'top', to: 'bottom', stops: [{ offset: 0, color: '#000' }] }, children: [{ tag: 'Rect', x: 1, y: 1 }] }],
  ])('%s', (_, element, expected) => {
    expect(doc_element_to_canvas({ ...base, ...element })).toMatchObject(expected)
  })

  it.each([
    ['an unknown kind', { type: 'sparkles', x: 0, y: 0 }],
    ['no kind', { x: 0, y: 0 }],
    ['a non-object', 'rect'],
  ])('gives nothing for %s', (_, element) => {
    expect(doc_element_to_canvas(element)).toBeNull()
  })

  it('leaves optional numbers and unknown fills absent', () => {
    const node = doc_element_to_canvas({ type: 'text', x: 0, y: 0, text: 'a', fill: { type: 'pattern' } as never })!
    for (const key of ['width', 'height', 'fontSize', 'fill', 'letterSpacing', 'lineHeight', 'data', 'className', 'visible']) {
      expect(node).not.toHaveProperty(key)
    }
  })

  // What a hostile document asks of the canvas: counts that take seconds to draw, values that make
  // every frame throw. Counts come into the panel's ranges; values of the wrong type stay absent.
  it.each([
    ['a star of a billion corners', { type: 'star', corners: 1e9, innerRadius: 0.5 }, { corners: 20, innerRadius: 0.5 }, []],
    ['a star of one corner and a half', { type: 'star', corners: 1.5 }, { corners: 3 }, []],
    ['a polygon of a hundred million sides', { type: 'polygon', sides: 1e8, curve: 'yes' }, { sides: 20 }, ['curve']],
    ['counts and angles that are not numbers', { type: 'polygon', sides: NaN, startAngle: '90' }, {}, ['sides', 'startAngle']],
    ['an ellipse with NaN angles and radius', { type: 'ellipse', startAngle: NaN, endAngle: Infinity, innerRadius: NaN }, {}, ['startAngle', 'endAngle', 'innerRadius']],
    ['a dash pattern that is a text', { type: 'rect', stroke: '#fff', dashPattern: '4,2' }, { stroke: '#fff' }, ['dashPattern']],
    ['a dash pattern with a text and a negative length', { type: 'rect', dashPattern: [4, 'x', -2] }, {}, ['dashPattern']],
    ['a dash pattern of numbers', { type: 'path', dashPattern: [4, 2.12345] }, { dashPattern: [4, 2.123] }, []],
    ['a line with odd points, a numeric stroke and an object pattern', { type: 'line', points: [0, 0, 5], stroke: 7, dashPattern: { a: 1 } }, {}, ['points', 'stroke', 'dashPattern']],
    ['a text with a text padding and a numeric shadow', { type: 'text', text: 'a', padding: 'wide', shadow: 3, innerShadow: ['x'] }, {}, ['padding', 'shadow', 'innerShadow']],
    ['a path saved without its size, measured from its points', { type: 'path', pathData: 'M 0 0 L 100 100', width: 0, height: 0 }, { path: 'M 0 0 L 100 100' }, ['width', 'height']],
    ['a path with its size', { type: 'path', pathData: 'M 0 0 L 100 100', width: 100, height: 50.12345 }, { width: 100, height: 50.123 }, []],
    ['a text with a padding list', { type: 'text', text: 'a', padding: [1, 2] }, { padding: [1, 2] }, []],
  ])('%s: loads drawable', (_, element, expected, absent) => {
    const node = doc_element_to_canvas({ x: 0, y: 0, width: 10, height: 10, ...element })!
    expect(node).toMatchObject(expected)
    for (const key of absent) expect(node).not.toHaveProperty(key)
  })

  it('passes font families through the alias map', () => {
    set_font_aliases(new Map([['站酷快乐体', 'ZCOOL KuaiLe']]))
    expect(doc_element_to_canvas({ type: 'text', x: 0, y: 0, fontFamily: '站酷快乐体' })!.fontFamily).toBe('ZCOOL KuaiLe')
  })
})

describe('doc_to_canvas', () => {
  it('converts every element in order and skips unknown kinds', () => {
    const elements: DocElement[] = [
      { type: 'rect', x: 1, y: 0 },
      { type: 'sparkles', x: 2, y: 0 },
      { type: 'text', x: 3, y: 0 },
    ]
    const nodes = doc_to_canvas({ name: 'd', mtrType: 'other', x: 0, y: 0, width: 1, height: 1, elements, animationClips: [], groups: [] })
    expect(nodes.map((node) => [node.tag, node.x])).toEqual([
      ['Rect', 1],
      ['Text', 3],
    ])
  })

  it('gives no nodes for a document without elements', () => {
    expect(doc_to_canvas({})).toEqual([])
  })
})
