import { describe, expect, it } from 'vitest'
import { designFingerprint, type DesignHeader } from './unsaved'

const header: DesignHeader = { name: '比分条', type: 'score_bar', categoryId: undefined, sportType: '' }
const rect = { tag: 'Rect', x: 10, y: 20, width: 100, height: 40, fill: '#ffffff', editable: true }
const group = {
  tag: 'Group',
  x: 5,
  y: 5,
  children: [{ tag: 'Rect', x: 0, y: 0, width: 0.001, height: 0.001, data: { internal: true } }, rect],
}

describe('a design with unsaved changes', () => {
  const base = designFingerprint([group], header)
  it.each([
    ['the same design', [group], header, false],
    ['a group whose hit rectangle was refitted', [{ ...group, children: [{ ...group.children[0], width: 100, height: 40 }, rect] }], header, false],
    ['an element with a hit radius and a lock', [{ ...group, children: [group.children[0], { ...rect, hitRadius: 4, locked: true }] }], header, false],
    ['a name with spaces around it', [group], { ...header, name: ' 比分条 ' }, false],
    ['a moved element', [{ ...group, children: [group.children[0], { ...rect, x: 11 }] }], header, true],
    ['a hidden element', [{ ...group, children: [group.children[0], { ...rect, visible: false }] }], header, true],
    ['an added element', [group, rect], header, true],
    ['no elements', [], header, true],
    ['another name', [group], { ...header, name: '比分条二' }, true],
    ['another category', [group], { ...header, categoryId: 3 }, true],
    ['another sport', [group], { ...header, sportType: 'basketball' }, true],
  ])('%s: changed %s', (_, nodes, changedHeader, changed) => {
    expect(designFingerprint(nodes, changedHeader) !== base).toBe(changed)
  })
})
