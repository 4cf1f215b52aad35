import { describe, expect, it } from 'vitest'
import { normalize_doc } from './normalize'
import type { DocElement, MaterialDoc } from './types'

const placement = { opacity: 1, rotation: 0, visible: true, scaleX: 1, scaleY: 1, skewX: 0, skewY: 0, zIndex: 0 }

function doc(elements: DocElement[]): MaterialDoc {
  return { name: 'm', mtrType: 'other', x: 0, y: 0, width: 1920, height: 1080, elements, animationClips: [], groups: [], sportType: 'basketball' }
}

const child: DocElement = { type: 'text', x: 10, y: 10, text: 'A' }

function box(extra: Partial<DocElement>): DocElement {
  return { type: 'box', x: 200, y: 300, ...placement, role: 'homeTeamBgBox', width: 400, height: 100, overflow: 'hide', resizeChildren: false, children: [child], ...extra }
}

describe('normalize_doc', () => {
  it('answers a document without elements unchanged', () => {
    const empty = doc([])
    expect(normalize_doc(empty)).toBe(empty)
  })

  it('answers a document holding one group with children unchanged', () => {
    const grouped = doc([{ type: 'group', x: 5, y: 5, children: [child] }])
    expect(normalize_doc(grouped)).toBe(grouped)
  })

  it('turns a box with a white fill into a group led by a white rect of its size', () => {
    const white = { type: 'solid' as const, color: '#ffffff' }
    const result = normalize_doc(doc([box({ fill: white, cornerRadius: 8, quad: [0, 0, 1, 0, 1, 1, 0, 1] })]))
    expect(result.sportType).toBe('basketball')
    expect(result.elements).toEqual([
      {
        type: 'group',
        x: 200,
        y: 300,
        ...placement,
        role: 'homeTeamBgBox',
        children: [
          { x: 0, y: 0, ...placement, type: 'rect', width: 400, height: 100, fill: white, cornerRadius: 8, quad: [0, 0, 1, 0, 1, 1, 0, 1] },
          child,
        ],
      },
    ])
  })

  it.each([
    ['a transparent fill and no stroke', { fill: { type: 'solid', color: 'rgba(0,0,0,0)' } }, false],
    ['a transparent fill written with spaces', { fill: { type: 'solid', color: 'rgba(0, 0, 0, 0)' } }, false],
    ['no fill and an empty stroke', { stroke: '' }, false],
    ['no fill and a stroke', { stroke: '#ff0000', strokeWidth: 2 }, true],
  ])('builds a background rect for a box with %s: %s', (_, extra, built) => {
    const [group] = normalize_doc(doc([box(extra as Partial<DocElement>)])).elements
    expect(group.type).toBe('group')
    expect(group.children!.length).toBe(built ? 2 : 1)
    if (built) expect(group.children![0]).toMatchObject({ type: 'rect', fill: { type: 'solid', color: 'rgba(0,0,0,0)' }, stroke: '#ff0000', strokeWidth: 2 })
  })

  it('wraps loose elements in a group at their top-left corner', () => {
    const loose = doc([
      { type: 'rect', x: 100, y: 50, width: 10, height: 10 },
      { type: 'rect', x: 300, y: 80 },
      { type: 'text', x: 120, y: 200 },
    ])
    const [group] = normalize_doc(loose).elements
    expect(group).toMatchObject({ type: 'group', x: 100, y: 50, ...placement })
    expect(group.children!.map((element) => [element.x, element.y])).toEqual([[0, 0], [200, 30], [20, 150]])
    expect(loose.elements[1].x).toBe(300)
  })

  it.each([
    ['one empty box', [box({ children: [] })]],
    ['one group without children', [{ type: 'group', x: 200, y: 300, children: [] }]],
    ['one rect', [{ type: 'rect', x: 200, y: 300 }]],
  ])('wraps %s like loose elements', (_, elements) => {
    const [group] = normalize_doc(doc(elements as DocElement[])).elements
    expect(group).toMatchObject({ type: 'group', x: 200, y: 300 })
    expect(group.children).toHaveLength(1)
    expect(group.children![0]).toMatchObject({ type: elements[0].type, x: 0, y: 0 })
  })

  it('counts only the elements present', () => {
    const withHole = doc([null as never, { type: 'group', x: 1, y: 1, children: [child] }])
    expect(normalize_doc(withHole)).toBe(withHole)
  })
})
