import { describe, expect, it } from 'vitest'
import {
  carriedValues,
  checkApplication,
  formDataText,
  groupCheck,
  onboardingFrom,
  setGroup,
  typeCodesFor,
  type ApplyCheckInput,
} from './apply-rules'
import type { FormField } from './records'

const field = (key: string, label: string, required = true): FormField => ({ key, label, type: 'text', required, placeholder: '', options: [] })
const personFields = [
  field('realName', '真实姓名'),
  field('idCard', '身份证号'),
  field('contactPhone', '联系电话'),
  field('backupContactPhone', '备用联系电话', false),
  field('email', '邮箱', false),
]
const goodPerson = {
  realName: '张明',
  idCard: '11010119900307123x',
  contactPhone: '13812345678',
  backupContactPhone: '13912345678',
  email: 'a@b.cn',
}

function person(extra: Partial<ApplyCheckInput> = {}, values: Record<string, string> = {}): ApplyCheckInput {
  return {
    productSelected: true,
    detailLoaded: true,
    subject: 'personal',
    modify: false,
    orgType: '',
    onboarding: { state: 'unknown', organizationId: 0, applicationId: 0 },
    identityTags: ['anchor'],
    sportIds: [1],
    mediaAccounts: 1,
    fields: personFields,
    values: { ...goodPerson, ...values },
    ...extra,
  }
}

function org(extra: Partial<ApplyCheckInput> = {}, values: Record<string, string> = {}): ApplyCheckInput {
  return person({
    subject: 'org',
    orgType: 'venue',
    onboarding: { state: 'ok', organizationId: 9, applicationId: 0 },
    identityTags: [],
    sportIds: [],
    mediaAccounts: 0,
    ...extra,
  }, values)
}

describe('the checks before a submit, in order', () => {
  it.each([
    ['no product before anything else', person({ productSelected: false, identityTags: [] }), { warn: 'check.product' }],
    ['a product whose detail is not in', person({ detailLoaded: false, identityTags: [] }), { warn: 'check.product' }],
    ['identity before sport', person({ identityTags: [], sportIds: [] }), { warn: 'check.identity' }],
    ['sport before accounts', person({ sportIds: [], mediaAccounts: 0 }), { warn: 'check.sport' }],
    ['accounts before the fields', person({ mediaAccounts: 0 }, { realName: '' }), { warn: 'check.media' }],
    ['a required field, trimmed', person({}, { realName: '  ' }), { warn: 'check.required', values: { label: '真实姓名' } }],
    ['required then format, field by field', person({}, { idCard: '123', contactPhone: '' }), { warn: 'check.idCard' }],
    ['an ID number with a lower-case x passes', person({}, { idCard: '11010119900307123x' }), null],
    ['an ID number with letters inside', person({}, { idCard: '1101011990030712X4' }), { warn: 'check.idCard' }],
    ['a phone must start 13 to 19', person({}, { contactPhone: '12812345678' }), { warn: 'check.phone' }],
    ['a phone of twelve digits', person({}, { contactPhone: '138123456789' }), { warn: 'check.phone' }],
    ['the backup phone', person({}, { backupContactPhone: '1381234567' }), { warn: 'check.backupPhone' }],
    ['an empty optional field is skipped', person({}, { backupContactPhone: '', email: '' }), null],
    ['an e-mail with a space', person({}, { email: 'a b@c.cn' }), { warn: 'check.email' }],
    ['an e-mail without a dot after the at sign', person({}, { email: 'a@bcn' }), { warn: 'check.email' }],
    ['equal phones', person({}, { backupContactPhone: '13812345678' }), { warn: 'check.samePhones' }],
    ['a bad ID number before equal phones', person({}, { idCard: '123', backupContactPhone: '13812345678' }), { warn: 'check.idCard' }],
    ['equal phones after trimming', person({}, { backupContactPhone: ' 13812345678 ' }), { warn: 'check.samePhones' }],
    ['a sound personal application', person(), null],
  ])('%s', (_name, input, result) => {
    expect(checkApplication(input)).toEqual(result)
  })

  it.each([
    ['no type', org({ orgType: '' }), { warn: 'check.orgType' }],
    ['a rejected onboarding', org({ onboarding: { state: 'rejected', organizationId: 0, applicationId: 0 } }), { warn: 'check.orgRejected' }],
    ['not onboarded and not tied', org({ onboarding: { state: 'apply', organizationId: 0, applicationId: 0 } }), { needOrgApply: true }],
    ['its status not read yet', org({ onboarding: { state: 'unknown', organizationId: 0, applicationId: 0 } }), { warn: 'apply.onboardingState.unknown' }],
    ['its status that could not be read: no onboarding dialog', org({ onboarding: { state: 'unread', organizationId: 0, applicationId: 0 } }), { warn: 'apply.onboardingState.unread' }],
    ['tied to an onboarding under review', org({ onboarding: { state: 'reviewing', organizationId: 0, applicationId: 4 } }), null],
    ['no identity, sport or account needed', org(), null],
    ['phones are not checked for format or sameness', org({}, { contactPhone: '123', backupContactPhone: '123', idCard: 'x' }), null],
    ['required fields still count', org({}, { realName: '' }), { warn: 'check.required', values: { label: '真实姓名' } }],
    ['a change needs no onboarding', org({ modify: true, orgType: '', onboarding: { state: 'unknown', organizationId: 0, applicationId: 0 } }), null],
    ['a change whose detail is not in', org({ modify: true, detailLoaded: false, orgType: '' }), { warn: 'check.product' }],
  ])('organisation: %s', (_name, input, result) => {
    expect(checkApplication(input)).toEqual(result)
  })
})

describe('what is sent', () => {
  it('sends every field trimmed, including empty ones, and nothing else', () => {
    expect(JSON.parse(formDataText(personFields, { realName: ' 张明 ', other: 'x' }))).toEqual({
      realName: '张明',
      idCard: '',
      contactPhone: '',
      backupContactPhone: '',
      email: '',
    })
  })

  it.each([
    ['org', 'venue', ['x'], { typeCode: 'venue', typeCodes: [] }],
    ['personal', '', ['coach', 'agent'], { typeCode: 'coach', typeCodes: ['coach', 'agent'] }],
    ['personal', '', [], { typeCode: '', typeCodes: [] }],
  ] as const)('%s codes', (subject, orgType, tags, codes) => {
    expect(typeCodesFor(subject, orgType, tags)).toEqual(codes)
  })
})

describe('onboarding details carried into the application', () => {
  const orgFields = [field('orgName', '机构名称'), field('contactName', '联系人姓名'), field('contactPhone', '联系电话'), field('scale', '机构规模')]
  const details = { name: ' 星火体育 ', type: 'venue', contactName: '王强', contactPhone: '13700001111' }

  it.each([
    ['fills the empty fields it names, trimmed', {}, { orgName: '星火体育', contactName: '王强', contactPhone: '13700001111' }],
    ['keeps what the user typed', { orgName: '已填', contactPhone: ' ' }, { contactName: '王强', contactPhone: '13700001111' }],
  ])('%s', (_name, values, filled) => {
    expect(carriedValues(orgFields, values, details)).toEqual(filled)
  })

  it('fills only fields the product has', () => {
    expect(carriedValues([field('scale', '机构规模')], {}, details)).toEqual({})
  })
})

describe('onboarding state', () => {
  it.each([
    [5, null, { state: 'reviewing', organizationId: 0, applicationId: 5 }],
    [0, { organizationId: 7, application: null }, { state: 'ok', organizationId: 7, applicationId: 0 }],
    [0, { organizationId: null, application: { id: 3, status: 2 } }, { state: 'rejected', organizationId: 0, applicationId: 0 }],
    [0, { organizationId: null, application: { id: 3, status: 0 } }, { state: 'reviewing', organizationId: 0, applicationId: 3 }],
    [0, { organizationId: null, application: null }, { state: 'apply', organizationId: 0, applicationId: 0 }],
    [0, null, { state: 'apply', organizationId: 0, applicationId: 0 }],
  ] as const)('tied %s, status %j', (tied, status, onboarding) => {
    expect(onboardingFrom(tied, status)).toEqual(onboarding)
  })
})

describe('service groups', () => {
  const group = { id: 1, title: 'g', children: [{ id: 11, title: 'a', children: [] }, { id: 12, title: 'b', children: [] }] }
  const single = { id: 3, title: 's', children: [] }

  it.each([
    [group, [], 'none'],
    [group, [11], 'part'],
    [group, [12, 11], 'all'],
    [single, [3], 'all'],
    [single, [11], 'none'],
  ] as const)('%#: check of %j', (g, selected, check) => {
    expect(groupCheck(g, selected)).toBe(check)
  })

  it('checks and clears a whole group, keeping others', () => {
    expect(setGroup(group, [3, 11], true).sort((a, b) => a - b)).toEqual([3, 11, 12])
    expect(setGroup(group, [3, 11, 12], false)).toEqual([3])
    expect(setGroup(single, [], true)).toEqual([3])
  })
})
