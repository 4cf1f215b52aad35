import { describe, expect, it } from 'vitest'
import { newMaterialId, saveRefusal, typeForCategory, type SaveCheck } from './save-rules'

const base: SaveCheck = {
  name: ' A ',
  previewing: false,
  elementCount: 1,
  templateId: '',
  templateType: 'score_bar',
  templates: [{ id: '1', name: 'A', mtr_type: 'other' }],
  templatesKnown: true,
}

describe('save refusals', () => {
  it.each([
    ['an empty name first, even while previewing an empty canvas', { name: '  ', previewing: true, elementCount: 0 }, 'designer.save.needName'],
    ['the preview before the empty canvas', { previewing: true, elementCount: 0 }, 'designer.save.leavePreview'],
    ['an empty canvas', { elementCount: 0 }, 'designer.save.noElements'],
    ['a new design named like a local material of its type (trimmed)', { templates: [{ id: '1', name: 'A ', mtr_type: 'score_bar' }] }, 'designer.save.duplicate'],
    ['a local material without a type counts as a score bar', { templates: [{ id: '1', name: 'A' }] }, 'designer.save.duplicate'],
    ['the same name with another type', {}, null],
    ['an open material keeping its own name', { templateId: '1', templates: [{ id: '1', name: 'A', mtr_type: 'score_bar' }] }, null],
    ['a new design while the local list could not be read: no name is known to be free', { templatesKnown: false, templates: [] }, 'designer.save.listNotRead'],
    ['the unread list after the reasons the user can mend at once', { templatesKnown: false, elementCount: 0 }, 'designer.save.noElements'],
    ['an open material saves over itself whatever the list', { templateId: '1', templatesKnown: false }, null],
  ])('%s', (_, change, expected) => {
    expect(saveRefusal({ ...base, ...change } as SaveCheck)).toBe(expected)
  })
})

describe('ids and types', () => {
  it('makes a base-36 time followed by six random characters', () => {
    const randoms = [0, 0.5, 0.99, 0.1, 0.2, 0.3]
    let i = 0
    expect(newMaterialId(1_700_000_000_000, () => randoms[i++])).toBe((1_700_000_000_000).toString(36) + '0iz37a')
    expect(newMaterialId()).toMatch(/^[0-9a-z]{14}$/)
  })

  it.each([
    [1, 'score_bar'],
    [2, 'other'],
    [undefined, 'other'],
  ])('category %s makes type %s', (id, expected) => {
    expect(typeForCategory([{ id: 1, code: 'score_board' }, { id: 2, code: 'banner' }], id)).toBe(expected)
  })
})
