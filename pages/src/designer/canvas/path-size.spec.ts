import { describe, expect, it } from 'vitest'
import { putPathSizes, type MeasuredNode } from './path-size'

describe('putPathSizes', () => {
  it.each<[string, MeasuredNode, Record<string, unknown>, Record<string, unknown>]>([
    ['a path without a size gets its measure', { tag: 'Path', width: 100, height: 80 }, { tag: 'Path' }, { tag: 'Path', width: 100, height: 80 }],
    ['a size that was set stays', { tag: 'Path', width: 100, height: 80 }, { tag: 'Path', width: 40, height: 30 }, { tag: 'Path', width: 40, height: 30 }],
    ['other kinds are left alone', { tag: 'Text', width: 120, height: 40 }, { tag: 'Text' }, { tag: 'Text' }],
    ['an unmeasurable path counts 0', { tag: 'Path', width: Number.NaN }, { tag: 'Path' }, { tag: 'Path', width: 0, height: 0 }],
    [
      'paths inside groups, matched child by child',
      { tag: 'Group', children: [{ tag: 'Rect', width: 5, height: 5 }, { tag: 'Group', children: [{ tag: 'Path', width: 10, height: 20 }] }] },
      { tag: 'Group', children: [{ tag: 'Rect', width: 5, height: 5 }, { tag: 'Group', children: [{ tag: 'Path' }] }] },
      { tag: 'Group', children: [{ tag: 'Rect', width: 5, height: 5 }, { tag: 'Group', children: [{ tag: 'Path', width: 10, height: 20 }] }] },
    ],
    [
      'a JSON that no longer matches its node is left alone',
      { tag: 'Group', children: [{ tag: 'Path', width: 10, height: 20 }] },
      { tag: 'Group', children: [{ tag: 'Rect' }] },
      { tag: 'Group', children: [{ tag: 'Rect' }] },
    ],
  ])('%s', (_, node, json, expected) => {
    putPathSizes(node, json)
    expect(json).toEqual(expected)
  })
})
