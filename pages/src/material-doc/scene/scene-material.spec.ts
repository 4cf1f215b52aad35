import { describe, expect, it } from 'vitest'
import { canvas_element_to_doc } from '../canvas-to-doc'
import { skew_to_canvas } from '../skew'
import type { CanvasNodeJson, DocElement } from '../types'
import { estimateTextWidth } from './layout'
import { doc_to_scene_content, scene_material_to_doc } from './scene-material'
import { scene_node_to_element } from './node-to-element'

function play(content: unknown, type = 'other') {
  return scene_material_to_doc({ name: 'Board', type, content })
}

function childBoxes(content: CanvasNodeJson) {
  const element = play(content)!.elements[0]
  return element.children!.map((child) => [child.x, child.y, child.width, child.height])
}

describe('scene_material_to_doc', () => {
  it('wraps the converted content in a full-surface document', () => {
    expect(play(JSON.stringify({ tag: 'Rect', width: 10, height: 10 }), 'score_bar')).toEqual({
      name: 'Board',
      mtrType: 'score_bar',
      x: 0,
      y: 0,
      width: 1920,
      height: 1080,
      elements: [expect.objectContaining({ type: 'rect', width: 10 })],
      animationClips: [],
      groups: [],
    })
    expect(scene_material_to_doc({ type: 'diy', content: { tag: 'Rect' } })).toMatchObject({ name: '', mtrType: 'other' })
  })

  it.each([
    ['unreadable text', 'not json'],
    ['an unknown node', { tag: 'Sparkles' }],
    ['a list', [{ tag: 'Rect' }]],
    ['nothing', undefined],
  ])('gives nothing for %s', (_, content) => {
    expect(play(content)).toBeNull()
  })

  it.each([
    ['children spanning half the box are doubled', { x: 100, y: 50, w: 960, h: 540 }, [[200, 100, 1920, 1080]]],
    ['children spanning most of the box stay', { x: 100, y: 50, w: 1800, h: 1000 }, [[100, 50, 1800, 1000]]],
    ['a lower third is not stretched to fill the box', { x: 100, y: 900, w: 600, h: 100 }, [[100, 900, 600, 100]]],
    ['nearly uniform factors still scale', { x: 0, y: 0, w: 960, h: 530 }, [[0, 0, 1920, 1080]]],
  ])('%s', (_, child, expected) => {
    const content = { tag: 'Box', width: 1920, height: 1080, children: [{ tag: 'Rect', x: child.x, y: child.y, width: child.w, height: child.h }] }
    expect(childBoxes(content)).toEqual(expected)
  })

  it('scales text sizes, spacing and padding with the children', () => {
    const text = { tag: 'Text', x: 10, y: 10, width: 480, height: 270, text: '一二三', fontSize: 30, lineHeight: 40, letterSpacing: 2, strokeWidth: 1, padding: [1, 2, 3] }
    const element = play({ tag: 'Box', width: 1920, height: 1080, children: [text] })!.elements[0].children![0]
    expect(element).toMatchObject({ x: 40, y: 40, width: 1920, height: 1080, fontSize: 120, lineHeight: 160, letterSpacing: 8, strokeWidth: 4, padding: [4, 8, 12, 0] })
    expect(text.width).toBe(480)
  })

  it('measures texts without a size by their characters', () => {
    expect(estimateTextWidth('ab c\n中', 10)).toBeCloseTo(31, 9)
    const content = { tag: 'Box', width: 1920, height: 1080, children: [{ tag: 'Text', x: 0, y: 0, text: 'abcd', fontSize: 100 }] }
    // 240 x 120 of text in a 1920 x 1080 box: factors 8 and 9 disagree, so nothing moves.
    expect(childBoxes(content)).toEqual([[0, 0, undefined, undefined]])
  })

  it('clears text sizes that only restate the text', () => {
    const text = (width: number, height: number) => ({ tag: 'Text', text: 'Score', fontSize: 20, width, height })
    expect(play(text(60, 24))!.elements[0]).not.toHaveProperty('width')
    expect(play(text(60.4, 24.5))!.elements[0]).not.toHaveProperty('height')
    expect(play(text(61, 30))!.elements[0]).toMatchObject({ width: 61, height: 30 })
  })

  it('leaves object content untouched', () => {
    const content = { tag: 'Box', width: 1920, height: 1080, children: [{ tag: 'Text', text: 'Score', fontSize: 20, width: 60, x: 1, y: 1 }] }
    const before = JSON.stringify(content)
    play(content)
    expect(JSON.stringify(content)).toBe(before)
  })
})

describe('scene node to element', () => {
  it.each([
    ['Number', 'text'],
    ['Paragraph', 'text'],
    ['HTML', 'text'],
    ['Flow', 'box'],
    ['Canvas', 'box'],
    ['SVG', 'svg'],
    ['Svg', 'svg'],
    ['VideoCanvas', 'box'],
    ['Frame', undefined],
  ])('reads a %s node as %s', (tag, kind) => {
    expect(scene_node_to_element({ tag })?.type).toBe(kind)
  })

  it('reads the type when there is no tag', () => {
    expect(scene_node_to_element({ type: 'Rect' })?.type).toBe('rect')
    expect(scene_node_to_element({ tag: 7, type: 'Ellipse' })?.type).toBe('ellipse')
  })

  it.each([
    ['a canvas skew is turned into degrees', { skewX: skew_to_canvas(30) }, { skewX: 30 }],
    ['zIndex is rounded', { zIndex: 2.6 }, { zIndex: 3 }],
    ['role falls back to the node role', { className: '', role: 'guestTeamLogo' }, { role: 'guestTeamLogo' }],
    ['non-finite numbers take defaults', { x: Infinity, opacity: NaN, scaleX: '2' }, { x: 0, opacity: 1, scaleX: 1 }],
    ['an unsized rect is 0 by 0', {}, { width: 0, height: 0 }],
    ['a solid fill object keeps its colour', { fill: { type: 'solid', color: '#f00' } }, { fill: { type: 'solid', color: '#f00' } }],
    ['a solid fill object with channels', { fill: { type: 'solid', color: { r: 0, g: 0, b: 1 } } }, { fill: { type: 'solid', color: 'rgba(0, 0, 255, 1)' } }],
    ['an image fill is unescaped', { fill: { type: 'image', url: 'https:\\/\\/a.test\\/x.png' } }, { fill: { type: 'image', url: 'https://a.test/x.png', mode: 'cover' } }],
    ['an unknown fill is black', { fill: 5 }, { fill: { type: 'solid', color: '#000000' } }],
    [
      'gradient stops with colour objects are kept',
      { fill: { type: 'linear', from: 'middle', stops: [{ offset: 0, color: { r: 255, g: 0, b: 0, a: 1 } }, { offset: 1, color: '#00f' }, { offset: 0.5 }] } },
      { fill: { type: 'linear', from: 'left', to: 'right', stops: [{ offset: 0, color: 'rgba(255, 0, 0, 1)' }, { offset: 1, color: '#00f' }] } },
    ],
    ['a gradient without readable stops gets one black stop', { fill: { type: 'radial', to: 'top', stops: [{ offset: 1 }] } }, { fill: { type: 'radial', from: 'left', to: 'top', stops: [{ offset: 0, color: '#000000' }] } }],
  ])('rect: %s', (_, keys, expected) => {
    expect(scene_node_to_element({ tag: 'Rect', ...keys })).toMatchObject(expected)
  })

  it.each([
    ['fits a font size of 0 to the height', { resizeFontSize: true, fontSize: 0, height: 100 }, { fontSize: 70, resizeFontSize: true, height: 100 }],
    ['caps the fitted size', { resizeFontSize: true, fontSize: 0, height: 1000 }, { fontSize: 120 }],
    ['uses 32 without a height', { resizeFontSize: true, fontSize: -1 }, { fontSize: 32 }],
    ['keeps a set size', { fontSize: 0 }, { fontSize: 0, resizeFontSize: false }],
    ['reads a percent line height', { fontSize: 20, lineHeight: { type: 'percent', value: 1.25 } }, { lineHeight: 25 }],
    ['keeps only positive scroll speeds', { scrollSpeed: 0, textOverflow: 'scroll' }, { textOverflow: 'scroll' }],
    ['gives the background box its own frame', { boxStyle: { fill: '#123', cornerRadius: [3, 4] }, padding: [1, 2, 3, 4] }, { boxStyle: { x: 0, y: 0, width: 0, height: 0, fill: { type: 'solid', color: '#123' }, cornerRadius: [3, 4] }, padding: [1, 2, 3, 4] }],
  ])('text: %s', (_, keys, expected) => {
    const element = scene_node_to_element({ tag: 'Text', text: 'A', ...keys })!
    expect(element).toMatchObject(expected)
    if (!('scrollSpeed' in expected)) expect(element).not.toHaveProperty('scrollSpeed')
  })

  it.each([
    [
      'a local device',
      { slot: 2, deviceIndex: 0, deviceW: 1280, deviceH: 720, deviceFps: 30, width: 640, height: 360, crop: [0, 0, 1, 1, 9] },
      { type: 'video', slot: 2, deviceIndex: 0, deviceW: 1280, deviceH: 720, deviceFps: 30, width: 640, height: 360, crop: [0, 0, 1, 1] },
    ],
    ['a stream', { deviceId: 'stream:1', streamUrl: 'https://live.test/a.m3u8', deviceIndex: -1 }, { type: 'video', deviceId: 'stream:1', url: 'https://live.test/a.m3u8' }],
    ['an unbound area', { width: 10, height: 10, children: [{ tag: 'Text', text: 'No signal' }] }, { type: 'box', fill: { type: 'solid', color: 'rgba(0,0,0,0.25)' }, resizeChildren: false, children: [expect.objectContaining({ type: 'text' })] }],
  ])('video: %s', (_, keys, expected) => {
    const element = scene_node_to_element({ tag: 'Video', ...keys })!
    expect(element).toMatchObject(expected)
    if (expected.type === 'video' && !('deviceW' in expected)) expect(element).not.toHaveProperty('deviceW')
  })

  it.each([
    ['line', { tag: 'Line', points: [0, 0, 5, 5], curve: 0.33333 }, { type: 'line', stroke: '#000000', strokeWidth: 1, points: [0, 0, 5, 5], curve: 0.333 }],
    ['image', { tag: 'Image', url: 'https:\\/\\/a.test\\/b.png', crop: [1, 2, 3, 4, 5], strokeAlign: 'inside' }, { type: 'image', url: 'https://a.test/b.png', crop: [1, 2, 3, 4], strokeAlign: 'inside' }],
    ['path', { tag: 'Path' }, { type: 'path', pathData: '', fill: { type: 'solid', color: '#000000' } }],
    ['star', { tag: 'Star', width: 50, height: 40, cornerRadius: [3, 5] }, { type: 'star', width: 50, height: 40, corners: 5, innerRadius: 0.5, cornerRadius: 3 }],
    ['ellipse', { tag: 'Ellipse', width: 5, height: 6 }, { type: 'ellipse', width: 5, height: 6, startAngle: 0, endAngle: 360, innerRadius: 0 }],
    ['box', { tag: 'Box', cornerRadius: 4.12345 }, { type: 'box', fill: { type: 'solid', color: 'rgba(0,0,0,0)' }, cornerRadius: 4.12345 }],
    ['canvas', { tag: 'Canvas', fill: '#fff' }, { type: 'box', fill: { type: 'solid', color: 'rgba(0,0,0,0.25)' } }],
  ])('%s', (_, node, expected) => {
    expect(scene_node_to_element(node)).toMatchObject(expected)
  })

  // The designer's rules and the console's rules read the same node differently on purpose.
  it.each<[string, CanvasNodeJson, (designer: DocElement | null, console: DocElement | null) => void]>([
    ['a Number node', { tag: 'Number', text: '12' }, (designer, console) => {
      expect(designer).toBeNull()
      expect(console).toMatchObject({ type: 'text', text: '12' })
    }],
    ['a Canvas node', { tag: 'Canvas', width: 10, height: 10 }, (designer, console) => {
      expect(designer).toBeNull()
      expect(console?.fill).toEqual({ type: 'solid', color: 'rgba(0,0,0,0.25)' })
    }],
    ['a fractional zIndex', { tag: 'Rect', zIndex: 1.5 }, (designer, console) => {
      expect(designer?.zIndex).toBe(1.5)
      expect(console?.zIndex).toBe(2)
    }],
    ['an unsized text', { tag: 'Text', text: 'x', width: 0 }, (designer, console) => {
      expect(designer?.width).toBe(0)
      expect(console).not.toHaveProperty('width')
    }],
    ['a group holding a hit rectangle', { tag: 'Group', x: 10, y: 10, children: [{ tag: 'Rect', x: 1, y: 1, data: { internal: true } }] }, (designer, console) => {
      expect(designer?.children).toEqual([])
      expect(console?.children).toEqual([expect.objectContaining({ type: 'rect', x: 1, y: 1 })])
    }],
    ['a text font', { tag: 'Text', text: 'x', fontWeight: 700 }, (designer, console) => {
      expect(designer?.fontWeight).toBe(700)
      expect(console).not.toHaveProperty('fontWeight')
    }],
  ])('reads %s through both rule sets', (_, node, check) => {
    check(canvas_element_to_doc(node), scene_node_to_element(node))
  })
})

describe('doc_to_scene_content', () => {
  it('stores the first element as a canvas node', () => {
    const doc = play({ tag: 'Group', children: [{ tag: 'Rect', x: 5, y: 6, width: 7, height: 8, className: 'homeTeamBgBox' }] })!
    expect(doc_to_scene_content(doc)).toMatchObject({ tag: 'Group', children: [{ tag: 'Rect', x: 5, y: 6, width: 7, height: 8, className: 'homeTeamBgBox' }] })
  })

  it.each([
    ['no elements', []],
    ['an element of an unknown kind', [{ type: 'sparkles', x: 0, y: 0 }]],
  ])('gives an empty full-surface box for %s', (_, elements) => {
    const doc = { name: 'e', mtrType: 'other', x: 0, y: 0, width: 1920, height: 1080, elements, animationClips: [], groups: [] }
    expect(doc_to_scene_content(doc)).toEqual({ tag: 'Box', x: 0, y: 0, width: 1920, height: 1080, children: [] })
  })
})
