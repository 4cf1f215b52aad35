// Small real-looking canvases for the converter tests and the benchmark.
import type { CanvasNodeJson } from './types'

const gold = { r: 255, g: 200, b: 0, a: 1 }

/** A basketball score bar: team plates, names, scores, foul boxes and the period clock. */
export function scoreBar(): CanvasNodeJson {
  return {
    tag: 'Group',
    x: 560,
    y: 940,
    children: [
      { tag: 'Rect', x: 0, y: 0, width: 800, height: 80, fill: '#101820', cornerRadius: [8, 8, 0, 0], data: { internal: true } },
      { tag: 'Rect', x: 0, y: 0, width: 300, height: 80, fill: '#c8102e', className: 'homeTeamBgBox', editable: true },
      { tag: 'Text', x: 20, y: 20, text: '上海 Sharks', fontSize: 28, fill: '#ffffff', fontFamily: 'Noto Sans SC', className: 'homeTeamNameText' },
      { tag: 'Text', x: 320, y: 12, text: '88', fontSize: 44, fontWeight: 'bold', fill: { type: 'solid', color: gold }, className: 'homeTeamScoreText' },
      { tag: 'Rect', x: 20, y: 66, width: 20, height: 6, fill: '#ffd100', className: 'homeTeamFoulRect' },
      { tag: 'Rect', x: 44, y: 66, width: 20, height: 6, fill: '#ffd100', className: 'homeTeamFoulRect' },
      { tag: 'Text', x: 420, y: 12, text: '84', fontSize: 44, fill: '#ffffff', className: 'guestTeamScoreText' },
      { tag: 'Text', x: 700, y: 24, text: 'Q4 02:31', fontSize: 22, fill: '#ffffff', lineHeight: { type: 'percent', value: 1.5 }, className: 'sectionTimeText' },
      { tag: 'Image', x: 250, y: 10, width: 40, height: 40, url: 'https://cdn.example.test/logo/sharks.png', className: 'homeTeamLogo' },
    ],
  }
}

/** A lower-third text banner with a padded background box and letter spacing. */
export function textBanner(): CanvasNodeJson {
  return {
    tag: 'Box',
    x: 0,
    y: 0,
    width: 1200,
    height: 120,
    fill: 'rgba(0,0,0,0.6)',
    children: [
      {
        tag: 'Text',
        x: 40,
        y: 30,
        width: 1120,
        text: '第三节 精彩回放 Highlights',
        fontSize: 40,
        letterSpacing: 2,
        textAlign: 'center',
        verticalAlign: 'middle',
        padding: [4, 12, 4, 12],
        boxStyle: { fill: '#1e6bff', cornerRadius: 6 },
        fill: '#ffffff',
      },
    ],
  }
}

/** An image with a gradient overlay rect above it. */
export function imageWithGradient(): CanvasNodeJson {
  return {
    tag: 'Group',
    x: 0,
    y: 0,
    children: [
      { tag: 'Image', x: 0, y: 0, width: 640, height: 360, url: 'data:image/png;base64,iVBORw0KGgo=', cornerRadius: 12 },
      {
        tag: 'Rect',
        x: 0,
        y: 200,
        width: 640,
        height: 160,
        opacity: 0.9,
        fill: {
          type: 'linear',
          from: 'top',
          to: 'bottom',
          stops: [
            { offset: 0, color: { r: 0, g: 0, b: 0, a: 0 } },
            { offset: 1, color: 'rgba(0,0,0,0.8)' },
          ],
        },
      },
    ],
  }
}

/** A skewed, rotated and four-corner-warped sponsor board. */
export function warpedElement(): CanvasNodeJson {
  return {
    tag: 'Group',
    x: 0,
    y: 0,
    children: [
      {
        tag: 'Image',
        x: 100,
        y: 50,
        width: 400,
        height: 120,
        rotation: 15,
        skewX: 30,
        skewY: -10,
        scaleX: 1.25,
        url: 'https://cdn.example.test/sponsor.png',
        data: { quad: [0.05, 0, 0.95, 0.1, 1, 0.9, 0, 1] },
      },
    ],
  }
}

/** A group holding the designer's hit rectangle and two shapes. */
export function groupWithHitRect(): CanvasNodeJson {
  return {
    tag: 'Group',
    x: 50,
    y: 40,
    children: [
      { tag: 'Rect', x: 0, y: 0, width: 300, height: 200, fill: 'rgba(0,0,0,0)', data: { internal: true } },
      { tag: 'Ellipse', x: 10, y: 10, width: 80, height: 80, fill: '#00ff88', startAngle: 0, endAngle: 270 },
      { tag: 'Star', x: 120, y: 20, width: 60, height: 60, corners: 6, fill: 'gold', stroke: '#333333', strokeWidth: 2 },
    ],
  }
}

export const FIXTURES: Record<string, () => CanvasNodeJson> = {
  'score bar': scoreBar,
  'text banner': textBanner,
  'image with a gradient fill': imageWithGradient,
  'warped element': warpedElement,
  'group with an internal hit rectangle': groupWithHitRect,
}

/** A scene of `count` elements cycling through the fixtures' kinds, for the benchmark. */
export function largeScene(count: number): CanvasNodeJson {
  const pool = [scoreBar(), textBanner(), imageWithGradient(), warpedElement(), groupWithHitRect()].flatMap(
    (root) => root.children ?? [],
  )
  const children: CanvasNodeJson[] = []
  for (let i = 0; i < count; i++) {
    const child = JSON.parse(JSON.stringify(pool[i % pool.length])) as CanvasNodeJson
    child.x = (i * 37) % 1800
    child.y = (i * 53) % 1000
    delete child.data
    children.push(child)
  }
  return { tag: 'Box', x: 0, y: 0, width: 1920, height: 1080, children }
}
