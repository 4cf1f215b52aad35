import { describe, expect, it } from 'vitest'
import { alignShifts, distributeShifts } from './arrange'
import { previewPatches } from './preview'
import { dragPanel, fitView, panelWidths, parseRatios } from './layout'
import { fontsFromCloud, fontsFromHost } from './font-options'

const boxes = [
  { x: 0, y: 0, width: 10, height: 10 },
  { x: 50, y: 20, width: 30, height: 20 },
]

describe('align and distribute', () => {
  it.each([
    ['left', [0, 0, -50, 0]],
    ['hcenter', [35, 0, -25, 0]],
    ['right', [70, 0, 0, 0]],
    ['top', [0, 0, 0, -20]],
    ['vcenter', [0, 15, 0, -10]],
    ['bottom', [0, 30, 0, 0]],
  ] as const)('%s moves each to the common edge', (mode, [dx0, dy0, dx1, dy1]) => {
    expect(alignShifts(boxes, mode)).toEqual([
      { dx: dx0, dy: dy0 },
      { dx: dx1, dy: dy1 },
    ])
  })

  it('spreads three or more with equal gaps from the first, whatever their order', () => {
    const three = [
      { x: 100, y: 0, width: 20, height: 5 },
      { x: 0, y: 0, width: 10, height: 5 },
      { x: 30, y: 0, width: 10, height: 5 },
    ]
    // Span 0..120, sizes 40, gap 40: the middle one goes to 50.
    expect(distributeShifts(three, 'horizontal').map((s) => s.dx)).toEqual([0, 0, 20])
    expect(distributeShifts(three.slice(0, 2), 'vertical')).toEqual([
      { dx: 0, dy: 0 },
      { dx: 0, dy: 0 },
    ])
  })
})

describe('data preview samples', () => {
  it('fills foul boxes orange up to the count, the last box red when reached, the rest white', () => {
    const roles = [
      'homeTeamFoulRect',
      'homeTeamFoulRect',
      'homeTeamFoulRect',
      'homeTeamFoulRect',
      'guestTeamFoulRect',
      'guestTeamFoulRect',
      'homeTeamNameText',
      '',
    ]
    expect(previewPatches(roles.map((role) => ({ role })))).toEqual([
      { fill: 'orange' },
      { fill: 'orange' },
      { fill: 'orange' },
      { fill: 'white' },
      { fill: 'orange' },
      { fill: 'red' },
      { text: '北京首钢', fill: '#ffffff' },
      null,
    ])
  })
})

describe('panel widths and the fit', () => {
  it('uses stored fractions only when every part keeps 240 pixels', () => {
    expect(panelWidths(1280, { left: 0.25, right: 0.3 })).toEqual({ left: 320, right: 384 })
    expect(panelWidths(1000, { left: 0.1, right: 0.3 })).toEqual({ left: 240, right: 280 })
    expect(panelWidths(1000, null)).toEqual({ left: 240, right: 280 })
    expect(panelWidths(800, { left: 0.4, right: 0.4 })).toEqual({ left: 240, right: 240 })
  })

  it('keeps the centre at least 240 wide while dragging', () => {
    expect(dragPanel(1000, { left: 240, right: 280 }, 'left', 900)).toEqual({ left: 460, right: 280 })
    expect(dragPanel(1000, { left: 240, right: 280 }, 'right', 10)).toEqual({ left: 240, right: 240 })
  })

  it.each([
    ['{"left":0.2,"right":0.3}', { left: 0.2, right: 0.3 }],
    ['{"left":2,"right":0.3}', null],
    ['nonsense', null],
    [null, null],
  ])('reads stored ratios %s', (text, expected) => {
    expect(parseRatios(text)).toEqual(expected)
  })

  it('fits the surface inside the rulers and padding', () => {
    expect(fitView(1060, 640, 1920, 1080)).toEqual({ scale: 0.5, x: 60, y: 60 })
    expect(fitView(50, 50, 1920, 1080)).toBeNull()
  })
})

describe('font options', () => {
  it('maps display names to families and keeps faces only for files the host holds', () => {
    const files = new Map([['优设标题黑.ttf', 'file:///fonts/a.ttf']])
    const choices = fontsFromCloud(
      [
        { family: 'YouSheBiaoTiHei', nameCn: '优设标题黑', fileName: '优设标题黑.ttf' },
        { family: 'Other', fileName: 'missing.ttf' },
        { nameCn: 'no family' },
      ],
      files,
    )
    expect(choices.options).toEqual([
      { label: '优设标题黑', value: 'YouSheBiaoTiHei' },
      { label: 'Other', value: 'Other' },
    ])
    expect(choices.aliases).toEqual({ YouSheBiaoTiHei: 'YouSheBiaoTiHei', 优设标题黑: 'YouSheBiaoTiHei', Other: 'Other' })
    expect(choices.faces).toEqual([{ family: 'YouSheBiaoTiHei', url: 'file:///fonts/a.ttf' }])
  })

  it('takes the host families, trimmed and once each', () => {
    expect(fontsFromHost([' A ', '', 'A', 3, 'B']).options.map((o) => o.value)).toEqual(['A', 'B'])
  })
})
