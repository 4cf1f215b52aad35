import { afterEach, describe, expect, it } from 'vitest'
import { canvas_element_to_doc, canvas_to_doc } from './canvas-to-doc'
import { set_font_aliases } from './font-aliases'
import { skew_to_canvas } from './skew'
import { groupWithHitRect } from './test-fixtures'
import type { CanvasNodeJson } from './types'

afterEach(() => set_font_aliases({}))

const placement = { opacity: 1, rotation: 0, visible: true, scaleX: 1, scaleY: 1, skewX: 0, skewY: 0, zIndex: 0 }

describe('canvas_to_doc', () => {
  it('makes a Group root the one element at 0, 0 with children relative to it', () => {
    const root: CanvasNodeJson = {
      tag: 'Group',
      children: [
        { tag: 'Rect', x: 10, y: 20, width: 100, height: 50, fill: '#ff0000' },
        { tag: 'Text', x: 30, y: 40, text: 'Home' },
      ],
    }
    const doc = canvas_to_doc(root, 'Bar', 'score_bar')
    expect(doc).toMatchObject({ name: 'Bar', mtrType: 'score_bar', x: 0, y: 0, width: 0, height: 0, animationClips: [], groups: [] })
    expect(doc.elements).toHaveLength(1)
    expect(doc.elements[0]).toMatchObject({ type: 'group', x: 0, y: 0 })
    expect(doc.elements[0].children!.map((child) => [child.type, child.x, child.y])).toEqual([
      ['rect', 10, 20],
      ['text', 30, 40],
    ])
  })

  it('keeps a root placed at (50, 40) there and its children relative, dropping internal nodes', () => {
    const doc = canvas_to_doc(groupWithHitRect(), 'Shapes', 'other')
    const [group] = doc.elements
    expect([group.x, group.y]).toEqual([50, 40])
    expect(group.children!.map((child) => [child.type, child.x, child.y])).toEqual([
      ['ellipse', 10, 10],
      ['star', 120, 20],
    ])
  })

  it('drops internal nodes at every depth of a Box root, unlike a Box met as a frame child', () => {
    const hit = { tag: 'Rect', x: 0, y: 0, width: 10, height: 10, data: { internal: true } }
    const box: CanvasNodeJson = { tag: 'Box', x: 50, y: 40, width: 300, height: 100, children: [hit, { tag: 'Rect', x: 5, y: 6, width: 1, height: 1 }] }
    const asRoot = canvas_to_doc(box, 'Box root')
    expect(asRoot).toMatchObject({ width: 300, height: 100, mtrType: 'score_bar' })
    expect(asRoot.elements[0].children!.map((child) => [child.x, child.y])).toEqual([[5, 6]])

    const inFrame = canvas_to_doc({ tag: 'Frame', children: [box] }, 'Framed')
    const framedBox = inFrame.elements[0]
    expect([framedBox.x, framedBox.y]).toEqual([50, 40])
    // Met below a frame, a box keeps the hit rectangle and moves its children by its own position.
    expect(framedBox.children!.map((child) => [child.x, child.y])).toEqual([[50, 40], [55, 46]])
  })

  it("places a frame root's children in the frame's parent space", () => {
    const frame = { tag: 'Frame', x: 100.0004, y: 200, width: 1280, height: 720, children: [{ tag: 'Rect', x: 10, y: 20, width: 5, height: 5 }, { tag: 'Unknown' }] }
    const doc = canvas_to_doc(frame, 'Frame', 'other')
    expect(doc).toMatchObject({ x: 100, y: 200, width: 1280, height: 720, mtrType: 'other' })
    expect(doc.elements.map((element) => [element.x, element.y])).toEqual([[110.0, 220]])
  })

  it.each([
    ['a frame without size', { tag: 'Frame' }],
    ['a leaf root', { tag: 'Text', text: 'alone' }],
    ['no root at all', null],
  ])('gives %s the default surface', (_, root) => {
    expect(canvas_to_doc(root, 'Empty')).toEqual({ name: 'Empty', mtrType: 'score_bar', x: 0, y: 0, width: 1920, height: 1080, elements: [], animationClips: [], groups: [] })
  })

  it('leaves its input untouched', () => {
    const root = groupWithHitRect()
    const before = JSON.stringify(root)
    canvas_to_doc(root, 'x')
    expect(JSON.stringify(root)).toBe(before)
  })
})

describe('canvas_element_to_doc', () => {
  it.each([
    ['no tag', { x: 1 }],
    ['an unknown tag', { tag: 'Robot' }],
    ['a non-object', 'Rect'],
  ])('gives nothing for %s', (_, node) => {
    expect(canvas_element_to_doc(node)).toBeNull()
  })

  it.each([
    ['position moved by the offset', { x: 1.00049, y: 2 }, { x: 11.0, y: 22 }],
    ['missing position counts 0', {}, { x: 10, y: 20 }],
    ['rotation in radians', { rotation: 90 }, { rotation: 1.571 }],
    ['visible 0 hides', { visible: 0 }, { visible: false }],
    ['visible false hides', { visible: false }, { visible: false }],
    ['visible anything else shows', { visible: 'no' }, { visible: true }],
    ['opacity and scale rounded', { opacity: 0.12345, scaleX: 1.23456, scaleY: -2 }, { opacity: 0.123, scaleX: 1.235, scaleY: -2 }],
    ['skew through atan', { skewX: skew_to_canvas(30), skewY: 10000 }, { skewX: 30, skewY: 85 }],
    ['zIndex kept unrounded', { zIndex: 2.5 }, { zIndex: 2.5 }],
    ['role from className', { className: 'homeTeamLogo' }, { role: 'homeTeamLogo' }],
    ['data carried', { data: { groupId: 'g1', animationBindings: [{ id: 'b', clipId: 'c' }] } }, { groupId: 'g1', animationBindings: [{ id: 'b', clipId: 'c' }] }],
  ])('common keys: %s', (_, keys, expected) => {
    const element = canvas_element_to_doc({ tag: 'Rect', width: 1, height: 1, ...keys }, 10, 20)
    expect(element).toMatchObject(expected)
  })

  it('leaves absent optional keys absent', () => {
    const element = canvas_element_to_doc({ tag: 'Rect', width: 1, height: 1, className: '' })!
    for (const key of ['role', 'groupId', 'animationBindings', 'shadow', 'stroke', 'strokeWidth', 'cornerRadius', 'quad']) {
      expect(element).not.toHaveProperty(key)
    }
    expect(element).toEqual({ x: 0, y: 0, ...placement, type: 'rect', width: 1, height: 1, fill: { type: 'solid', color: 'rgba(0,0,0,0)' } })
  })

  it.each([
    ['absent', undefined, { type: 'solid', color: 'rgba(0,0,0,0)' }],
    ['empty text', '', { type: 'solid', color: 'rgba(0,0,0,0)' }],
    ['CSS text', '#abcdef', { type: 'solid', color: '#abcdef' }],
    ['a solid object', { type: 'solid', color: { r: 1, g: 0, b: 0 } }, { type: 'solid', color: 'rgba(255, 0, 0, 1)' }],
    ['a solid object without colour', { type: 'solid' }, { type: 'solid', color: '#000000' }],
    [
      'a radial gradient',
      { type: 'radial', stops: [{ color: 'red' }, { offset: 1, color: { r: 0, g: 0, b: 255, a: 0.5 } }], opacity: 0.5 },
      { type: 'radial', from: 'left', to: 'right', stops: [{ offset: 0, color: 'red' }, { offset: 1, color: 'rgba(0, 0, 255, 0.5)' }], opacity: 0.5 },
    ],
    ['an image', { type: 'image', url: 'a.png' }, { type: 'image', url: 'a.png', mode: 'cover' }],
    ['a list of paints', ['#fff'], { type: 'solid', color: '#000000' }],
    ['an unknown paint', { type: 'angular' }, { type: 'solid', color: '#000000' }],
  ])('fill: %s', (_, fill, expected) => {
    expect(canvas_element_to_doc({ tag: 'Rect', fill })!.fill).toEqual(expected)
  })

  it.each([
    ['a list keeps four', [1.23456, 'x', 3, 4, 5], [1.235, 0, 3, 4]],
    ['one value', 7.00049, 7],
    ['a non-number', 'big', 0],
  ])('cornerRadius: %s', (_, cornerRadius, expected) => {
    expect(canvas_element_to_doc({ tag: 'Rect', cornerRadius })!.cornerRadius).toEqual(expected)
  })

  it.each([
    ['eight numbers', [0.123456, 0, 1, 0, 1, 1, 0, 1], [0.1235, 0, 1, 0, 1, 1, 0, 1]],
    ['seven numbers', [0, 0, 1, 0, 1, 1, 0], undefined],
    ['not a list', 'warp', undefined],
  ])('quad: %s', (_, quad, expected) => {
    expect(canvas_element_to_doc({ tag: 'Rect', data: { quad } })!.quad).toEqual(expected)
  })

  it.each([
    ['a number stays', 30, 30],
    ['a percent of the font size', { type: 'percent', value: 1.5 }, 36],
    ['anything else is dropped', '2em', undefined],
  ])('text lineHeight: %s', (_, lineHeight, expected) => {
    expect(canvas_element_to_doc({ tag: 'Text', text: 'A', fontSize: 24, lineHeight })!.lineHeight).toBe(expected)
  })

  it("fills a text's defaults and converts its box style like a rect", () => {
    const element = canvas_element_to_doc({ tag: 'Text', text: 12, boxStyle: { fill: '#111', cornerRadius: 4, width: 10 } })!
    expect(element).toMatchObject({ type: 'text', text: '12', fontSize: 16, fontFamily: 'sans-serif', italic: false, textAlign: 'left', verticalAlign: 'top', resizeFontSize: false })
    expect(element).not.toHaveProperty('width')
    expect(element.boxStyle).toEqual({ x: 0, y: 0, ...placement, width: 10, height: 0, fill: { type: 'solid', color: '#111' }, cornerRadius: 4 })
  })

  it('passes font families through the alias map', () => {
    set_font_aliases({ 思源黑体: 'Source Han Sans' })
    expect(canvas_element_to_doc({ tag: 'Text', text: 'a', fontFamily: '思源黑体' })!.fontFamily).toBe('Source Han Sans')
    expect(canvas_element_to_doc({ tag: 'Text', text: 'a', fontFamily: 'Arial' })!.fontFamily).toBe('Arial')
    set_font_aliases({})
    expect(canvas_element_to_doc({ tag: 'Text', text: 'a', fontFamily: '思源黑体' })!.fontFamily).toBe('思源黑体')
  })

  it.each([
    ['an SVG image', { tag: 'Image', width: 10, height: 20, url: 'data:image/svg+xml,x', cornerRadius: 3, data: { matType: 'svg' } }, { type: 'svg', width: 10, height: 20, url: 'data:image/svg+xml,x' }],
    ['a plain image', { tag: 'Image', width: 10, height: 20, cornerRadius: 3 }, { type: 'image', width: 10, height: 20, url: '', cornerRadius: 3 }],
    ['a path', { tag: 'Path', path: 'M0 0L1 1', cornerRadius: [2, 3] }, { type: 'path', pathData: 'M0 0L1 1', cornerRadius: 2 }],
    ['a line', { tag: 'Line', width: 100, points: [0, 0, 100, 0] }, { type: 'line', width: 100, stroke: '#000000', strokeWidth: 1, points: [0, 0, 100, 0] }],
    ['a star', { tag: 'Star' }, { type: 'star', corners: 5, innerRadius: 0.5, startAngle: 0 }],
    ['a polygon', { tag: 'Polygon', curve: 0.5 }, { type: 'polygon', sides: 6, startAngle: 0, curve: 0.5 }],
    ['an ellipse', { tag: 'Ellipse' }, { type: 'ellipse', startAngle: 0, endAngle: 360, innerRadius: 0 }],
    ['a box', { tag: 'Box', width: 5, overflow: 'hide' }, { type: 'box', width: 5, height: 0, overflow: 'hide', resizeChildren: false, children: [] }],
  ])('kind: %s', (_, node, expected) => {
    const element = canvas_element_to_doc(node)!
    expect(element).toMatchObject(expected)
    if (expected.type === 'svg') expect(element).not.toHaveProperty('cornerRadius')
  })

  it('adds the parent position to children of a nested group and drops its internal nodes', () => {
    const group = { tag: 'Group', x: 100, y: 50, children: [{ tag: 'Rect', x: 1, y: 2, data: { internal: true } }, { tag: 'Rect', x: 3, y: 4 }, { tag: 'Nope' }] }
    const element = canvas_element_to_doc(group)!
    expect(element.children!.map((child) => [child.x, child.y])).toEqual([[103, 54]])
  })
})
