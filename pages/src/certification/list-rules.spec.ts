import { describe, expect, it } from 'vitest'
import { applicationStatus, methodCards, offersMethods, platformKey } from './list-rules'
import { toApplication } from './records'
import type { HeldCertification } from './rules'

const now = new Date(2026, 4, 20, 10, 30, 15)
const held = (extra: Partial<HeldCertification> = {}): HeldCertification => ({
  id: 1,
  code: 'media',
  certificationName: 'm',
  status: 1,
  expireTime: '2027-01-01 00:00:00',
  ...extra,
})
const application = (status: number) => toApplication({ id: 1, status })

describe('method cards', () => {
  it.each([
    ['nothing held, nothing open', [], [], true],
    ['a valid certification', [held()], [], false],
    ['only an expired one', [held({ expireTime: '2026-05-20 10:30:15' })], [], true],
    ['only one not in force', [held({ status: 0 })], [], true],
    ['an application awaiting payment', [], [application(0)], false],
    ['an application under review', [], [application(1)], false],
    ['an application to change', [], [application(3)], false],
    ['only finished applications', [], [application(2), application(4), application(5)], true],
  ])('%s: shown %s', (_name, list, applications, shown) => {
    expect(offersMethods(list, applications, now)).toBe(shown)
  })

  it('builds the organisation card first with the lowest price and the first product\'s benefits', () => {
    const benefit = (id: number) => ({ id, title: String(id) })
    const cards = methodCards([
      { id: 1, name: 'a', price: 99, subjectType: 'personal', benefits: [benefit(1)] },
      { id: 2, name: 'b', price: 1999, subjectType: 'org', benefits: [benefit(2)] },
      { id: 3, name: 'c', price: 999, subjectType: 'org', benefits: [benefit(3)] },
      { id: 4, name: 'd', price: 49, subjectType: '', benefits: [] },
    ])
    expect(cards).toEqual([
      { subject: 'org', lowestPrice: 999, benefits: [benefit(2)] },
      { subject: 'personal', lowestPrice: 49, benefits: [benefit(1)] },
    ])
    expect(methodCards([])).toEqual([])
  })
})

describe('labels', () => {
  it.each([
    [0, 'status.unpaid', '#ED7B2F'],
    [2, 'status.passed', '#2BA471'],
    [5, 'status.failed', '#D54941'],
    [4, 'status.cancelled', '#ED7B2F'],
  ])('status %s', (status, key, colour) => expect(applicationStatus(status)).toEqual({ key, colour }))

  it.each([
    ['douyin', 'platform.douyin'],
    ['toString', null],
    ['__proto__', null],
    ['weibo', null],
  ])('platform %s', (platform, key) => expect(platformKey(platform)).toBe(key))
})
