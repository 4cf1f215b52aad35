import { describe, expect, it } from 'vitest'
import type { DirectorElement } from '../types'
import { patch_scene_content } from './patch'

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- scene content as the tests read it: nested nodes of any shape
type Node = Record<string, any>

function patched(node: Node, element: DirectorElement): Node {
  return JSON.parse(patch_scene_content(JSON.stringify(node), element) as string)
}

const banner = (): Node => ({
  tag: 'Text',
  x: 100,
  y: 900,
  text: 'Live',
  fontSize: 40,
  fill: '#ffffff',
  boxStyle: { fill: '#000000' },
  padding: [4, 8, 4, 8],
  stroke: '#ff0000',
  strokeWidth: 2,
})

describe('patch_scene_content', () => {
  it('answers text as text and patches an object in place', () => {
    const text = patch_scene_content(JSON.stringify(banner()), { x: 5 })
    expect(typeof text).toBe('string')
    expect(JSON.parse(text as string).x).toBe(5)
    const node = banner()
    expect(patch_scene_content(node, { x: 7 })).toBe(node)
    expect(node.x).toBe(7)
  })

  it.each([
    ['unreadable text', 'not json'],
    ['text holding a list', '[{"tag":"Rect"}]'],
    ['a list', [{ tag: 'Rect' }]],
    ['a number', 42],
    ['nothing', undefined],
  ])('answers %s unchanged', (_, content) => {
    expect(patch_scene_content(content, { x: 1 })).toBe(content)
  })

  it('answers content unchanged for an element that is not an object', () => {
    const text = JSON.stringify(banner())
    expect(patch_scene_content(text, null as never)).toBe(text)
  })

  it('removes a text background when the console sets its alpha to 0', () => {
    const node = patched(banner(), { type: 'text', bg_color: [0, 0, 0, 0] })
    expect(node).not.toHaveProperty('boxStyle')
    expect(node).not.toHaveProperty('padding')
  })

  it.each([
    ['sets a background and padding', { bg_color: [0, 0, 1, 0.5], bg_pad: [1, 2.00049, 3, 4] }, { boxStyle: { fill: 'rgba(0,0,255,0.5)' }, padding: [1, 2, 3, 4] }],
    ['keeps the padding when bg_pad is short', { bg_color: [0, 0, 1, 1], bg_pad: [1, 2] }, { boxStyle: { fill: '#0000ff' }, padding: [4, 8, 4, 8] }],
    ['leaves the background without bg_color', { bg_color: [0, 0, 1] }, { boxStyle: { fill: '#000000' } }],
  ])('text background: %s', (_, element, expected) => {
    expect(patched(banner(), { type: 'text', ...element })).toMatchObject(expected)
  })

  it('copies the common keys the console gives', () => {
    const node = patched(banner(), { x: 10.00049, y: 20, rotation: Math.PI / 2, visible: false, locked: true, name: 'Banner', text: 'Final', font_size: 36, font_family: 'Noto Sans', color: [1, 1, 0, 1] })
    expect(node).toMatchObject({ x: 10, y: 20, rotation: 90, opacity: 1, visible: false, locked: true, name: 'Banner', text: 'Final', fontSize: 36, fontFamily: 'Noto Sans', fill: '#ffff00' })
  })

  it('resets opacity to 1 when the console leaves it out', () => {
    expect(patched({ ...banner(), opacity: 0.4 }, { x: 1 }).opacity).toBe(1)
  })

  it("scales a group's children by their bounds when its size changes", () => {
    const group = { tag: 'Group', width: 400, height: 100, children: [{ tag: 'Rect', x: 50, y: 10, width: 200, height: 50 }, { tag: 'Rect', x: 150, y: 40, width: 100, height: 20 }] }
    const node = patched(group, { w: 400, h: 100.0004 })
    // The children span 200 x 50, so they double and the group's size is set.
    expect(node.children.map((child: Node) => [child.x, child.y, child.width, child.height])).toEqual([[100, 20, 400, 100], [300, 80, 200, 40]])
    expect([node.width, node.height]).toEqual([400, 100])
  })

  it.each<[string, DirectorElement, number, Node]>([
    ['keeps children when the size is unchanged', { w: 400, h: 100 }, 50, {}],
    ['keeps children without a size to start from', { w: 800, h: 200 }, 50, { width: 0 }],
    ['keeps children when the console gives no size', {}, 50, {}],
  ])('%s', (_, element, firstX, extra) => {
    const group = { tag: 'Group', width: 400, height: 100, ...extra, children: [{ tag: 'Rect', x: 50, y: 10, width: 200, height: 50 }] }
    expect(patched(group, element).children[0].x).toBe(firstX)
  })

  it('clears automatic text sizes before sizing', () => {
    // 5 characters of 20 px: 60 x 24 is the natural size, so the node has none and nothing scales.
    const node = patched({ tag: 'Text', text: 'Hello', fontSize: 20, width: 60, height: 24 }, { w: 0, h: 0 })
    expect([node.width, node.height]).toEqual([0, 0])
  })

  it('places a group by the top-left of its children but a rect by itself', () => {
    const children = [{ tag: 'Rect', x: 30, y: 20, width: 10, height: 10 }]
    expect(patched({ tag: 'Group', children }, { x: 500, y: 400 })).toMatchObject({ x: 470, y: 380 })
    expect(patched({ tag: 'Rect', width: 10, height: 10, children }, { x: 500, y: 400 })).toMatchObject({ x: 500, y: 400 })
  })

  it.each([
    ['the element crop', { crop: [0, 0.1, 1.00049, 1] }, { crop: [9, 9, 9, 9] }, [0, 0.1, 1, 1]],
    ['a single child crop', { children: [{ type: 'image', crop: [0.5, 0.5, 1, 1] }] }, {}, [0.5, 0.5, 1, 1]],
    ['no crop removes the old one', { children: [{}, {}] }, { crop: [1, 1, 1, 1] }, undefined],
    ['a crop with a non-number removes the old one', { crop: [0, 0, 1, 'x'] }, { crop: [1, 1, 1, 1] }, undefined],
  ])('crop from %s', (_, element, node, crop) => {
    expect(patched({ tag: 'Image', ...node }, element as DirectorElement).crop).toEqual(crop)
  })

  it('takes letter spacing in the node only when non-zero but in its text even when zero', () => {
    expect(patched({ tag: 'Rect', letterSpacing: 3 }, { letter_spacing: 0 }).letterSpacing).toBe(3)
    expect(patched({ ...banner(), letterSpacing: 3 }, { type: 'text', letter_spacing: 0 }).letterSpacing).toBe(0)
    expect(patched({ tag: 'Rect' }, { letter_spacing: 2 }).letterSpacing).toBe(2)
  })

  it('patches the first text of a group from the first text of the edit', () => {
    const group = { tag: 'Group', children: [{ tag: 'Rect', width: 5, height: 5 }, { tag: 'Box', children: [{ tag: 'Text', text: 'Old', width: 300, stroke: '#000', strokeWidth: 1 }] }, { tag: 'Text', text: 'Second' }] }
    const element = { type: 'material', children: [{ type: 'rect' }, { type: 'text', text: 'New', font_size: 48, color: [1, 0, 0, 1], opacity: 0.5, scroll_speed: 20, width: 0, letter_spacing: 0 }] }
    const node = patched(group, element)
    expect(node.children[1].children[0]).toEqual({ tag: 'Text', text: 'New', width: 0, fontSize: 48, fill: '#ff0000', opacity: 0.5, scrollSpeed: 20, letterSpacing: 0 })
    expect(node.children[2].text).toBe('Second')
  })

  it.each([
    ['a visible outline', { stroke_color: [0, 0, 1, 1], stroke_width: 3 }, { stroke: '#0000ff', strokeWidth: 3 }],
    ['a width of 0', { stroke_color: [0, 0, 1, 1], stroke_width: 0 }, {}],
    ['no outline', {}, {}],
  ])('text outline from %s', (_, outline, expected) => {
    const node = patched(banner(), { type: 'text', ...outline })
    expect({ stroke: node.stroke, strokeWidth: node.strokeWidth }).toEqual({ stroke: undefined, strokeWidth: undefined, ...expected })
  })

  it('patches a rect from the first rect of the edit, itself first', () => {
    const rect = { tag: 'Rect', fill: '#000', cornerRadius: 0, stroke: '#fff', strokeWidth: 1 }
    const own = patched(rect, { type: 'rect', color: [0, 1, 0, 1], corner_radius: 6, children: [{ type: 'rect', color: [1, 0, 0, 1] }] })
    expect(own).toMatchObject({ fill: '#00ff00', cornerRadius: 6 })
    expect(own).not.toHaveProperty('stroke')
    const nested = patched(rect, { type: 'material', children: [{ type: 'text' }, { type: 'rect', color: [1, 0, 0, 1], rotation: Math.PI, stroke_color: [1, 1, 1, 1], stroke_width: 2 }] })
    expect(nested).toMatchObject({ fill: '#ff0000', rotation: 180, stroke: '#ffffff', strokeWidth: 2 })
  })

  it.each<[string, Node, Node]>([
    ['a rect', { tag: 'Rect' }, { type: 'rect' }],
    ['a text', { tag: 'Text', text: 'A' }, { type: 'text' }],
    ['a group holding a text', { tag: 'Group', children: [{ tag: 'Text', text: 'A' }] }, { type: 'material', children: [{ type: 'text' }] }],
  ])('keeps the fill of %s that the console paints with a gradient', (_, node, element) => {
    const gradient = { type: 'linear', from: 'left', to: 'right', stops: [{ offset: 0, color: '#fff' }] }
    const gradientPart = (part: Node): Node => ({ ...part, color: [1, 0, 0, 1], fill_gradient: { stops: [] }, children: part.children?.map(gradientPart) })
    const result = patched(JSON.parse(JSON.stringify({ ...node, fill: gradient, children: node.children?.map((child: Node) => ({ ...child, fill: gradient })) })), gradientPart(element) as DirectorElement)
    expect(result.fill).toEqual(gradient)
    if (result.children) expect(result.children[0].fill).toEqual(gradient)
  })

  it('takes a part rotation only when the edit itself is not rotated', () => {
    const element = { type: 'material', rotation: Math.PI / 2, children: [{ type: 'image', rotation: Math.PI }] }
    expect(patched({ tag: 'Image' }, element).rotation).toBe(90)
  })

  it('patches a path fill from fill_color', () => {
    expect(patched({ tag: 'Path' }, { type: 'path', fill_color: [0, 0, 0, 0.5], opacity: 0.25 })).toMatchObject({ fill: 'rgba(0,0,0,0.5)', opacity: 0.25 })
  })

  it.each([
    ['a remote camera', { type: 'remote_camera', device_id: 'remote:4', volume: 30, muted: true }, { deviceId: 'remote:4', volume: 30, muted: true }, ['plazaId']],
    ['a market camera', { type: 'video', device_id: 'plaza:9', plaza_id: 9 }, { deviceId: 'plaza:9', plazaId: 9, volume: 100, muted: false }, []],
    ['a local camera', { type: 'local_camera', device_id: 'cam:1' }, { deviceId: 'cam:1', volume: 70 }, ['plazaId']],
  ])('patches a video from %s', (_, part, expected, absent) => {
    const node = patched({ tag: 'Video', plazaId: 3, volume: 70 }, { type: 'material', children: [part] })
    expect(node).toMatchObject(expected)
    for (const key of absent) expect(node).not.toHaveProperty(key)
  })
})
