import { describe, expect, it } from 'vitest'
import { applicationsFromReply, organizationStatusFromReply, parseFormData, positiveId, productDetailFromReply } from './records'

describe('form data from the cloud', () => {
  it.each([
    ['{"a":"1","b":2,"c":true,"d":null}', { a: '1', b: '2', c: 'true', d: '' }],
    ['{"nested":{"x":1}}', { nested: '{"x":1}' }],
    [{ a: 'as an object' }, { a: 'as an object' }],
    ['[1,2]', {}],
    ['"text"', {}],
    ['null', {}],
    ['{broken', {}],
    [42, {}],
    [undefined, {}],
  ])('%j reads %j', (raw, parsed) => {
    expect(parseFormData(raw)).toEqual(parsed)
  })

  it('keeps "__proto__" an own key and gives the object no new prototype', () => {
    const parsed = parseFormData('{"__proto__":{"polluted":"yes"},"a":"1"}')
    expect(Object.getPrototypeOf(parsed)).toBe(Object.prototype)
    expect(Object.hasOwn(parsed, '__proto__')).toBe(true)
    expect((parsed as Record<string, unknown>).polluted).toBeUndefined()
  })
})

describe('ids for paths', () => {
  it.each([
    [12, 12],
    ['12', 12],
    [0, null],
    [-1, null],
    [1.5, null],
    ['1/2', null],
    ['..', null],
    ['', null],
    [null, null],
    [Number.MAX_SAFE_INTEGER + 2, null],
  ])('%j → %j', (value, id) => expect(positiveId(value)).toBe(id))
})

describe('replies', () => {
  it('reads applications field by field and drops what is not an object', () => {
    const [application, ...rest] = applicationsFromReply({
      applications: [
        { id: 5, status: '1', typeCodes: ['a', 3, null], serviceIds: [1, '2', -1, 'x'], rejectReason: { html: '<b>' }, formData: '{"k":"v"}' },
        'junk',
        null,
      ],
    })
    expect(rest).toEqual([])
    expect(application).toMatchObject({ id: 5, status: 1, typeCodes: ['a', '3'], serviceIds: [1, 2], rejectReason: '', formData: { k: 'v' } })
    expect(applicationsFromReply({ applications: 'x' })).toEqual([])
  })

  it('takes a product detail with known field types only', () => {
    const detail = productDetailFromReply({ id: 3, formFields: [{ key: 'a', type: 'script' }, { key: '', type: 'text' }], types: 'x' })
    expect(detail?.formFields).toEqual([{ key: 'a', label: '', type: 'text', required: false, placeholder: '', options: [] }])
    expect(detail?.types).toEqual([])
  })

  it.each([
    [{ organization: { id: 7 } }, { organizationId: 7, application: null }],
    [{ organization: {}, application: { id: 4, status: 2 } }, { organizationId: null, application: { id: 4, status: 2 } }],
    [{ application: { id: 0, status: 0 } }, { organizationId: null, application: null }],
    [null, { organizationId: null, application: null }],
  ])('organisation status %j', (reply, status) => expect(organizationStatusFromReply(reply)).toEqual(status))
})
