import { describe, expect, it } from 'vitest'
import type { DirectorElement } from '../types'
import { director_colour_to_css, director_gradient_to_fill } from './director-colour'
import { director_element_kind, director_element_to_canvas } from './director-to-canvas'

describe('director_colour_to_css', () => {
  it.each([
    [[1, 0, 0, 1], '#ff0000'],
    [[1, 0, 0, 0.5], 'rgba(255,0,0,0.5)'],
    [[1, 0, 0], '#000000'],
    ['red', '#000000'],
    [[0.5, 0.25, 1, 1, 9], '#8040ff'],
    [[0, 0, 0, 2], '#000000'],
    [[0, 0, 0, -1], 'rgba(0,0,0,0)'],
    // Channels out of range are clamped like the alpha; a non-number channel counts 0.
    [[2, -1, 'x', 1], '#ff0000'],
    [[null, 1, 1, 0.25], 'rgba(0,255,255,0.25)'],
  ])('%j gives %s', (colour, css) => {
    expect(director_colour_to_css(colour)).toBe(css)
  })
})

describe('director_gradient_to_fill', () => {
  const stops = [
    { offset: 1, color: [0, 0, 1, 1] },
    { offset: 0.12345, color: [1, 0, 0, 1] },
  ]
  it.each([
    [undefined, undefined, 'left', 'right'],
    [[0, 0], [1, 1], 'top-left', 'bottom-right'],
    [[0.5, 0], [0.5, 1], 'top', 'bottom'],
    [[1, 0], [0, 1], 'top-right', 'bottom-left'],
    [[1, 0.5], [0, 0.5], 'right', 'left'],
    [[1, 1], [0, 0], 'bottom-right', 'top-left'],
    [[0.5, 1], [0.5, 0], 'bottom', 'top'],
    [[0, 1], [1, 0], 'bottom-left', 'top-right'],
    [[0, 0], [1, 0.3], 'left', 'right'],
  ])('runs from %j to %j as %s to %s', (from, to, fromName, toName) => {
    const fill = director_gradient_to_fill({ from, to, stops })!
    expect([fill.from, fill.to]).toEqual([fromName, toName])
  })

  it('sorts and rounds the stops', () => {
    expect(director_gradient_to_fill({ kind: 'radial', stops })).toEqual({
      type: 'radial',
      from: 'left',
      to: 'right',
      stops: [
        { offset: 0.123, color: '#ff0000' },
        { offset: 1, color: '#0000ff' },
      ],
    })
  })

  it.each([
    ['not an object', 'linear'],
    ['one stop', { stops: [stops[0]] }],
    ['no stops', {}],
  ])('gives nothing for %s', (_, gradient) => {
    expect(director_gradient_to_fill(gradient)).toBeNull()
  })
})

describe('director_element_kind', () => {
  it.each<[DirectorElement, string]>([
    [{ type: 'video', device_id: 'stream:9' }, 'live_stream'],
    [{ type: 'video', device_index: 0 }, 'local_camera'],
    [{ type: 'video', device_index: -1 }, 'video'],
    [{ type: 'video', device_id: 'remote:3' }, 'video'],
    [{ type: 'text' }, 'text'],
    [{}, ''],
  ])('%j is %s', (element, kind) => {
    expect(director_element_kind(element)).toBe(kind)
  })
})

describe('director_element_to_canvas', () => {
  it('writes the common keys', () => {
    expect(director_element_to_canvas({ type: 'group', x: 1.00049, y: 'a' as never, rotation: Math.PI, opacity: 0.55555, visible: 0 as never, locked: 1 as never, name: '' })).toEqual({
      tag: 'Group',
      x: 1,
      y: 0,
      rotation: 180,
      opacity: 0.556,
      visible: true,
      locked: false,
    })
  })

  it.each<[string, DirectorElement, string | undefined, object, string[]]>([
    [
      'a text with a background and an outline',
      { type: 'text', text: 'Home', width: 200, height: 0, font_size: 40.12345, color: [1, 1, 1, 1], letter_spacing: 1.5, bg_color: [0, 0, 0, 0.5], bg_pad: [1, 2, 3, 'x' as never], stroke_color: [1, 0, 0, 1], stroke_width: 2.00049 },
      undefined,
      { tag: 'Text', text: 'Home', width: 200, fontSize: 40.123, fontFamily: 'sans-serif', fill: '#ffffff', letterSpacing: 1.5, boxStyle: { fill: 'rgba(0,0,0,0.5)' }, padding: [1, 2, 3, 0], stroke: '#ff0000', strokeWidth: 2 },
      ['height', 'textOverflow'],
    ],
    [
      'a text with a gradient and a hidden background',
      { type: 'text', text: 'A', fill_gradient: { stops: [{ offset: 0, color: [1, 0, 0, 1] }, { offset: 1, color: [0, 0, 1, 1] }] }, bg_color: [1, 1, 1, 0], letter_spacing: 0, stroke_color: [0, 0, 0, 0], stroke_width: 3 },
      undefined,
      { fontSize: 32, fill: { type: 'linear', from: 'left', to: 'right', stops: [{ offset: 0, color: '#ff0000' }, { offset: 1, color: '#0000ff' }] }, strokeWidth: 3 },
      ['boxStyle', 'padding', 'letterSpacing', 'stroke'],
    ],
    [
      'a scrolling text sized from its characters',
      { type: 'text', text: 'Breaking', font_size: 20, scroll_speed: 60 },
      'scroll_text',
      { tag: 'Text', width: 96, height: 24, textOverflow: 'scroll', scrollSpeed: 60 },
      [],
    ],
    [
      'a rect',
      { type: 'rect', w: 100.123456, h: 50, color: [0, 1, 0, 1], corner_radius: 4.00049, quad: [0, 0, 1, 0, 1, 1, 0, 0.999999], stroke_color: [1, 1, 1, 1], stroke_width: 1.23456, stroke_align: 'inside' },
      undefined,
      { tag: 'Rect', width: 100.123456, height: 50, fill: '#00ff00', cornerRadius: 4, data: { quad: [0, 0, 1, 0, 1, 1, 0, 1] }, stroke: '#ffffff', strokeWidth: 1.23456, strokeAlign: 'inside' },
      [],
    ],
    [
      'a rect whose warp holds a non-number',
      { type: 'rect', w: 1, h: 1, quad: [0, 0, 1, 0, 1, 1, 0, 'x' as never] },
      undefined,
      { cornerRadius: 0, fill: '#000000' },
      ['data'],
    ],
    [
      'an image',
      { type: 'image', w: 800, h: 450, source: 'https://cdn.test/a.png', crop: [0, 0, 0.5, 0.5, 1], corner_radius: 0, stroke_width: 2, stroke_color: [0, 0, 0, 1] },
      undefined,
      { tag: 'Image', width: 800, height: 450, url: 'https://cdn.test/a.png', crop: [0, 0, 0.5, 0.5], stroke: '#000000', strokeWidth: 2 },
      ['cornerRadius', 'data'],
    ],
    [
      'a path',
      { type: 'path', w: 10, h: 10, path_data: 'M0 0', fill_color: [0, 0, 1, 1], stroke_color: [0, 0, 0, 0], stroke_width: 0 },
      undefined,
      { tag: 'Path', width: 10, height: 10, path: 'M0 0', fill: '#0000ff', stroke: 'rgba(0,0,0,0)', strokeWidth: 0 },
      [],
    ],
    [
      'a local camera',
      { type: 'video', w: 640, h: 360, device_index: 1, slot: 3, device_w: 1920, device_h: 1080, device_fps: 'x' as never, crop: [0, 0, 1, 1] },
      undefined,
      { tag: 'Video', width: 640, height: 360, deviceIndex: 1, slot: 3, deviceW: 1920, deviceH: 1080, crop: [0, 0, 1, 1] },
      ['deviceFps', 'streamUrl', 'volume'],
    ],
    [
      'a live stream',
      { type: 'video', w: 640, h: 360, device_id: 'stream:7', url: 'https://live.test/7.m3u8', slot: 2 },
      undefined,
      { tag: 'Video', deviceId: 'stream:7', streamUrl: 'https://live.test/7.m3u8', streamType: 'hls' },
      ['slot', 'deviceIndex', 'volume'],
    ],
    [
      'a market camera',
      { type: 'market_camera', w: 1, h: 1, device_id: 'plaza:5', plaza_id: 5, volume: 55.55555, corner_radius: 8 },
      undefined,
      { tag: 'Video', plazaId: 5, volume: 55.556, muted: false, cornerRadius: 8 },
      [],
    ],
    [
      'a remote camera',
      { type: 'remote_camera', w: 1, h: 1, device_id: 'remote:2', plaza_id: 5, muted: true },
      undefined,
      { tag: 'Video', deviceId: 'remote:2', volume: 100, muted: true },
      ['plazaId'],
    ],
    [
      'a material with children',
      { type: 'material', w: 10.00049, h: 5, children: [{ type: 'text', text: 'Live', scroll_speed: 30 }, { type: 'rect', w: 1, h: 1 }] },
      undefined,
      { tag: 'Group', width: 10, height: 5, children: [{ tag: 'Text', textOverflow: 'scroll', scrollSpeed: 30 }, { tag: 'Rect' }] },
      [],
    ],
    ['an empty group', { type: 'group', children: [] }, undefined, { tag: 'Group' }, ['children', 'width']],
    ['an unknown kind', { type: 'lottie', w: 3.33333 }, undefined, { tag: 'Group', width: 3.33333, height: 0 }, []],
    ['a kind given by the caller', { type: 'rect', w: 800, h: 450, source: 'https://cdn.test/b.png' }, 'image', { tag: 'Image', url: 'https://cdn.test/b.png' }, []],
  ])('%s', (_, element, kind, expected, absent) => {
    const node = director_element_to_canvas(element, kind)
    expect(node).toMatchObject(expected)
    for (const key of absent) expect(node).not.toHaveProperty(key)
  })
})
