import { describe, expect, it } from 'vitest'
import { canvas_to_doc } from './canvas-to-doc'
import { doc_element_to_canvas, doc_to_canvas } from './doc-to-canvas'
import { normalize_doc } from './normalize'
import { doc_to_scene_content, scene_material_to_doc } from './scene/scene-material'
import { FIXTURES, imageWithGradient, scoreBar, textBanner, warpedElement } from './test-fixtures'
import type { CanvasNodeJson, DocElement, MaterialDoc } from './types'

function designerTrip(doc: MaterialDoc): MaterialDoc {
  return canvas_to_doc(doc_to_canvas(doc)[0], doc.name, doc.mtrType)
}

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null) {
    Object.values(value).forEach(deepFreeze)
    Object.freeze(value)
  }
  return value
}

describe.each(Object.entries(FIXTURES))('the %s', (_, make) => {
  it('is stable after one trip through the canvas', () => {
    const first = canvas_to_doc(make(), 'm', 'score_bar')
    const second = designerTrip(first)
    expect(second).toEqual(first)
    expect(designerTrip(second)).toEqual(first)
  })

  it('is stable through the scene content the cloud stores', () => {
    const doc = normalize_doc(canvas_to_doc(make(), 'm', 'score_bar'))
    const stored = JSON.stringify(doc_to_scene_content(doc))
    const played = scene_material_to_doc({ name: 'm', type: 'score_bar', content: stored })!
    const again = scene_material_to_doc({ name: 'm', type: 'score_bar', content: JSON.stringify(doc_to_scene_content(played)) })
    expect(again).toEqual(played)
  })

  it('never changes its inputs', () => {
    const root = deepFreeze(make())
    const doc = deepFreeze(canvas_to_doc(root, 'm'))
    expect(() => doc_to_canvas(doc)).not.toThrow()
    expect(() => normalize_doc(doc)).not.toThrow()
    expect(() => scene_material_to_doc(deepFreeze({ name: 'm', content: root }))).not.toThrow()
  })
})

function walk(element: DocElement, visit: (element: DocElement) => void): void {
  visit(element)
  element.children?.forEach((child) => walk(child, visit))
}

describe('what a designer trip keeps', () => {
  it("keeps the score bar's roles, texts and places but not its hit rectangle", () => {
    const node = doc_to_canvas(canvas_to_doc(scoreBar(), 'bar', 'score_bar'))[0]
    const children = node.children as CanvasNodeJson[]
    expect(children.map((child) => child.className)).toEqual([
      'homeTeamBgBox',
      'homeTeamNameText',
      'homeTeamScoreText',
      'homeTeamFoulRect',
      'homeTeamFoulRect',
      'guestTeamScoreText',
      'sectionTimeText',
      'homeTeamLogo',
    ])
    expect(children[1]).toMatchObject({ tag: 'Text', x: 20, y: 20, text: '上海 Sharks', fontSize: 28, fill: '#ffffff' })
    expect(children[2].fill).toBe('rgba(255, 200, 0, 1)')
    // A line height given in percent comes back in pixels.
    expect(children[6].lineHeight).toBe(33)
    expect([node.x, node.y]).toEqual([560, 940])
  })

  it("keeps a text banner's box style, padding and spacing", () => {
    const node = doc_to_canvas(canvas_to_doc(textBanner(), 'banner'))[0]
    expect(node).toMatchObject({ tag: 'Box', width: 1200, height: 120, fill: 'rgba(0,0,0,0.6)' })
    expect((node.children as CanvasNodeJson[])[0]).toMatchObject({
      text: '第三节 精彩回放 Highlights',
      width: 1120,
      letterSpacing: 2,
      padding: [4, 12, 4, 12],
      textAlign: 'center',
      verticalAlign: 'middle',
      boxStyle: { fill: '#1e6bff', cornerRadius: 6 },
    })
  })

  it('keeps gradient stops with their colours as CSS text', () => {
    const node = doc_to_canvas(canvas_to_doc(imageWithGradient(), 'image'))[0]
    const [image, overlay] = node.children as CanvasNodeJson[]
    expect(image).toMatchObject({ tag: 'Image', url: 'data:image/png;base64,iVBORw0KGgo=', cornerRadius: 12 })
    expect(overlay.fill).toEqual({
      type: 'linear',
      from: 'top',
      to: 'bottom',
      stops: [
        { offset: 0, color: 'rgba(0, 0, 0, 0)' },
        { offset: 1, color: 'rgba(0,0,0,0.8)' },
      ],
    })
  })

  it('keeps a warp, a skew and a rotation within rounding', () => {
    const source = (warpedElement().children as CanvasNodeJson[])[0]
    const node = (doc_to_canvas(canvas_to_doc(warpedElement(), 'warp'))[0].children as CanvasNodeJson[])[0]
    expect(node.data).toEqual({ quad: [0.05, 0, 0.95, 0.1, 1, 0.9, 0, 1] })
    expect(node.rotation).toBeCloseTo(source.rotation as number, 1)
    expect(node.skewX).toBeCloseTo(source.skewX as number, 1)
    expect(node.skewY).toBeCloseTo(source.skewY as number, 1)
    expect(node.scaleX).toBe(1.25)
  })

  it('keeps skew steady over repeated trips through the cloud', () => {
    const skewed = (warpedElement().children as CanvasNodeJson[])[0]
    let doc = scene_material_to_doc({ name: 'w', content: skewed })!
    const first = doc.elements[0].skewX
    for (let trip = 0; trip < 5; trip++) {
      doc = scene_material_to_doc({ name: 'w', content: doc_to_scene_content(doc) })!
    }
    expect(doc.elements[0].skewX).toBe(first)
    expect(doc_element_to_canvas(doc.elements[0])!.skewX).toBeCloseTo(30, 1)
  })

  it('carries animation bindings, group ids and shadows both ways', () => {
    const root: CanvasNodeJson = {
      tag: 'Group',
      children: [
        {
          tag: 'Rect',
          width: 10,
          height: 10,
          shadow: { x: 2, y: 2, blur: 4, color: '#000000' },
          data: { groupId: 'g7', animationBindings: [{ id: 'b1', clipId: 'fade-in', trigger: 'enter' }] },
        },
      ],
    }
    const doc = canvas_to_doc(root, 'anim')
    const elements: DocElement[] = []
    walk(doc.elements[0], (element) => elements.push(element))
    expect(elements[1]).toMatchObject({ groupId: 'g7', animationBindings: [{ id: 'b1', clipId: 'fade-in', trigger: 'enter' }] })
    const back = (doc_to_canvas(doc)[0].children as CanvasNodeJson[])[0]
    expect(back.data).toEqual(root.children![0].data)
    expect(back.shadow).toEqual(root.children![0].shadow)
  })
})
