import { describe, expect, it } from 'vitest'
import { colour_to_css } from './colour'
import { parse_css_colour } from './css-colour'
import { fill_to_css_gradient, parse_css_gradient, type CssGradient } from './gradient'

const white = { r: 255, g: 255, b: 255, a: 1 }
const black = { r: 0, g: 0, b: 0, a: 1 }
const red = { r: 255, g: 0, b: 0, a: 1 }
const blue = { r: 0, g: 0, b: 255, a: 1 }

describe('parse_css_gradient', () => {
  it.each([
    ['a direction and two stops', 'linear-gradient(90deg, #fff, #000 50%)', { type: 'linear', from: 'left', to: 'right', stops: [{ offset: 0, color: white }, { offset: 1, color: black }] }],
    ['no direction', 'linear-gradient(red, blue)', { type: 'linear', from: 'left', to: 'right', stops: [{ offset: 0, color: red }, { offset: 1, color: blue }] }],
    ['upper case and outer spaces', '  LINEAR-GRADIENT(to Bottom, RED, Blue)  ', { type: 'linear', from: 'top', to: 'bottom', stops: [{ offset: 0, color: red }, { offset: 1, color: blue }] }],
    ['commas inside rgba', 'linear-gradient(to top, rgba(0, 0, 0, 0.5) 0%, rgb(255,255,255) 100%)', { type: 'linear', from: 'bottom', to: 'top', stops: [{ offset: 0, color: { r: 0, g: 0, b: 0, a: 0.5 } }, { offset: 1, color: white }] }],
  ])('reads %s', (_, text, fill) => {
    expect(parse_css_gradient(text)).toEqual(fill)
  })

  it.each([
    ['to left', 'right', 'left'],
    ['to right', 'left', 'right'],
    ['to top', 'bottom', 'top'],
    ['to bottom', 'top', 'bottom'],
    ['to top left', 'bottom-right', 'top-left'],
    ['to left top', 'bottom-right', 'top-left'],
    ['to top right', 'bottom-left', 'top-right'],
    ['to bottom left', 'top-right', 'bottom-left'],
    ['to bottom right', 'top-left', 'bottom-right'],
    ['0deg', 'bottom', 'top'],
    ['44deg', 'bottom', 'top'],
    ['45deg', 'bottom', 'top'],
    ['46deg', 'left', 'right'],
    ['135deg', 'left', 'right'],
    ['180deg', 'top', 'bottom'],
    ['270deg', 'right', 'left'],
    ['315deg', 'right', 'left'],
    // Around the circle: 350 degrees is nearer straight up than pointing left.
    ['350deg', 'bottom', 'top'],
    ['-90deg', 'right', 'left'],
    ['450deg', 'left', 'right'],
    ['-0.5deg', 'bottom', 'top'],
  ])('points %s from %s to %s', (direction, from, to) => {
    const fill = parse_css_gradient(`linear-gradient(${direction}, red, blue)`) as CssGradient
    expect([fill.from, fill.to]).toEqual([from, to])
    expect(fill.stops).toHaveLength(2)
  })

  it.each([
    ['spreads unplaced stops evenly', 'red, white, blue', [0, 0.5, 1]],
    ['spreads a run between placed stops', 'red 0%, red, red, red 60%, blue', [0, 0.2, 0.4, 0.6, 1]],
    ['forces the ends to 0 and 1', 'red 20%, blue 50%', [0, 1]],
    ['raises a position below an earlier one', 'red, white 60%, black 30%, blue', [0, 0.6, 0.6, 1]],
    ['reads positions without a percent sign', 'red, white 25, blue', [0, 0.25, 1]],
    ['keeps a single stop at 1', 'red', [1]],
  ])('%s', (_, stops, offsets) => {
    const fill = parse_css_gradient(`linear-gradient(${stops})`) as CssGradient
    expect(fill.stops.map((stop) => stop.offset)).toEqual(offsets)
  })

  it.each([
    [42, 42],
    [null, null],
    ['red', 'red'],
    ['radial-gradient(red, blue)', 'radial-gradient(red, blue)'],
    ['linear-gradient()', 'linear-gradient()'],
    ['linear-gradient(red, blue) extra', 'linear-gradient(red, blue) extra'],
  ])('answers %j unchanged', (input, output) => {
    expect(parse_css_gradient(input)).toEqual(output)
  })
})

describe('gradient stop colours', () => {
  it.each([
    ['#abc', { r: 170, g: 187, b: 204, a: 1 }],
    ['#aabbcc', { r: 170, g: 187, b: 204, a: 1 }],
    ['#abc8', { r: 170, g: 187, b: 204, a: 136 / 255 }],
    ['#aabbcc80', { r: 170, g: 187, b: 204, a: 128 / 255 }],
    ['rgb(1, 2, 3)', { r: 1, g: 2, b: 3, a: 1 }],
    ['rgba(1,2,3,.25)', { r: 1, g: 2, b: 3, a: 0.25 }],
    ['rgb(1 2 3 / 50%)', { r: 1, g: 2, b: 3, a: 0.5 }],
    ['rgb(100%, 0%, 50%)', { r: 255, g: 0, b: 127.5, a: 1 }],
    ['hsl(0, 100%, 50%)', red],
    ['hsla(120deg, 100%, 25%, 0.5)', { r: 0, g: 128, b: 0, a: 0.5 }],
    ['hsl(240 100% 50%)', blue],
    // The six names stored gradients have always used keep their old values, green included.
    ['GREEN', { r: 0, g: 255, b: 0, a: 1 }],
    ['White', white],
    ['transparent', { r: 0, g: 0, b: 0, a: 0 }],
    ['rebeccapurple', { r: 102, g: 51, b: 153, a: 1 }],
    ['darkgreen', { r: 0, g: 100, b: 0, a: 1 }],
  ])('reads %s', (text, colour) => {
    expect(parse_css_colour(text)).toEqual(colour)
    const fill = parse_css_gradient(`linear-gradient(${text}, ${text} 100%)`) as CssGradient
    expect(fill.stops[1].color).toEqual(colour)
  })

  it.each(['currentcolor', '#ab', '#abcde', 'rgb(1, 2)', 'hsl(red)', 'no-such-colour', 'rgb(a, b, c)'])(
    'turns the unreadable %s red',
    (text) => {
      expect(parse_css_colour(text)).toBeNull()
      const fill = parse_css_gradient(`linear-gradient(${text}, blue)`) as CssGradient
      expect(fill.stops[0].color).toEqual(red)
    },
  )
})

describe('fill_to_css_gradient', () => {
  const stops = [
    { offset: 0, color: '#ffffff' },
    { offset: 0.333, color: { r: 0, g: 0, b: 0, a: 0.5 } },
  ]
  it.each([
    ['to wins', { type: 'linear', from: 'top', to: 'left', stops }, 'linear-gradient(to left, #ffffff 0%, rgba(0, 0, 0, 0.5) 33%)'],
    ['a corner', { type: 'linear', to: 'top-right', stops }, 'linear-gradient(to top right, #ffffff 0%, rgba(0, 0, 0, 0.5) 33%)'],
    ['opposite of from', { type: 'linear', from: 'top-left', stops }, 'linear-gradient(to bottom right, #ffffff 0%, rgba(0, 0, 0, 0.5) 33%)'],
    ['opposite of a side', { type: 'linear', from: 'left', stops }, 'linear-gradient(to right, #ffffff 0%, rgba(0, 0, 0, 0.5) 33%)'],
    ['no direction', { type: 'linear', stops }, 'linear-gradient(to bottom, #ffffff 0%, rgba(0, 0, 0, 0.5) 33%)'],
    ['a radial fill', { type: 'radial', from: 'left', to: 'right', stops }, ''],
    ['no stops', { type: 'linear', from: 'left', to: 'right', stops: [] }, ''],
    ['a solid fill', { type: 'solid', color: '#fff' }, ''],
    ['text', 'linear-gradient(red, blue)', ''],
  ])('%s', (_, fill, css) => {
    expect(fill_to_css_gradient(fill)).toBe(css)
  })

  it.each([
    'linear-gradient(to bottom left, rgba(10, 20, 30, 0.4) 0%, #ff8800 40%, rgb(1, 2, 3) 100%)',
    // Near-black stops stay near-black, not white.
    'linear-gradient(to right, #010101 0%, #000000 50%, rgba(1, 0, 1, 0.5) 100%)',
  ])('reads back what parse_css_gradient made of %s', (css) => {
    const fill = parse_css_gradient(css) as CssGradient
    const again = parse_css_gradient(fill_to_css_gradient(fill))
    expect(again).toEqual(fill)
  })
})

describe('colour_to_css', () => {
  it.each([
    ['#123456', '#123456'],
    [{ r: 255, g: 128, b: 0 }, 'rgba(255, 128, 0, 1)'],
    [{ r: 1, g: 0.5, b: 0, a: 0.25 }, 'rgba(255, 128, 0, 0.25)'],
    [{ r: 1, g: 2, b: 0.5 }, 'rgba(1, 2, 1, 1)'],
    [{ r: 1, g: 1, b: 1 }, 'rgba(255, 255, 255, 1)'],
    [{ r: 1, g: 'x', b: 0 }, '#000000'],
    [[255, 0, 0], '#000000'],
    [null, '#000000'],
    [7, '#000000'],
  ])('%j gives %s', (value, css) => {
    expect(colour_to_css(value)).toBe(css)
  })

  it.each([
    [{ r: 1, g: 1, b: 1 }, 'rgba(1, 1, 1, 1)'],
    [{ r: 0, g: 0, b: 0, a: 0.5 }, 'rgba(0, 0, 0, 0.5)'],
    [{ r: 255, g: 128, b: 0 }, 'rgba(255, 128, 0, 1)'],
  ])('%j on the byte scale gives %s', (value, css) => {
    expect(colour_to_css(value, 'bytes')).toBe(css)
  })
})
