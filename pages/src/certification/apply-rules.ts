// The apply view's rules: the organisation's onboarding state, the service tree's group checks, the checks
// before a submit in the order the user meets them, and the body that is sent.
import type { FormField, FormValues, OrganizationStatus, ServiceNode } from './records'

export type Subject = 'org' | 'personal'

export const subjectOf = (subjectType: string): Subject => (subjectType === 'org' ? 'org' : 'personal')

// 'unread': the organisation's status could not be read, which says nothing about its onboarding.
export type OnboardingState = 'unknown' | 'unread' | 'ok' | 'reviewing' | 'rejected' | 'apply'

export interface Onboarding {
  state: OnboardingState
  organizationId: number
  applicationId: number
}

// Tied to a given onboarding application, or read from the organisation status (null: the read failed).
export function onboardingFrom(tiedApplicationId: number, status: OrganizationStatus | null): Onboarding {
  if (tiedApplicationId > 0) return { state: 'reviewing', organizationId: 0, applicationId: tiedApplicationId }
  if (!status) return { state: 'apply', organizationId: 0, applicationId: 0 }
  if (status.organizationId) return { state: 'ok', organizationId: status.organizationId, applicationId: 0 }
  if (status.application?.status === 2) return { state: 'rejected', organizationId: 0, applicationId: 0 }
  if (status.application) return { state: 'reviewing', organizationId: 0, applicationId: status.application.id }
  return { state: 'apply', organizationId: 0, applicationId: 0 }
}

// A group without children stands for itself.
export function groupMembers(group: ServiceNode): number[] {
  return group.children.length ? group.children.map((child) => child.id) : [group.id]
}

export type GroupCheck = 'all' | 'part' | 'none'

export function groupCheck(group: ServiceNode, selected: readonly number[]): GroupCheck {
  const members = groupMembers(group)
  const chosen = members.filter((id) => selected.includes(id)).length
  if (chosen === 0) return 'none'
  return chosen === members.length ? 'all' : 'part'
}

export function setGroup(group: ServiceNode, selected: readonly number[], checked: boolean): number[] {
  const members = groupMembers(group)
  const rest = selected.filter((id) => !members.includes(id))
  return checked ? [...rest, ...members] : rest
}

export function toggled<T>(list: readonly T[], item: T): T[] {
  return list.includes(item) ? list.filter((x) => x !== item) : [...list, item]
}

export const idCardPattern = /^\d{17}[\dXx]$/
export const mobilePattern = /^1[3-9]\d{9}$/
export const emailPattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/

export interface ApplyCheckInput {
  productSelected: boolean
  // The selected product's detail is in: without it the form holds none of the product's fields or types,
  // and a submit would send an empty application (a change would even spend a modification chance on it).
  detailLoaded: boolean
  subject: Subject
  modify: boolean
  orgType: string
  onboarding: Onboarding
  identityTags: readonly string[]
  sportIds: readonly number[]
  mediaAccounts: number
  fields: readonly FormField[]
  values: FormValues
}

// A warning (catalogue key under "certification.", with its values), the onboarding dialog, or nothing.
export type ApplyCheck = { warn: string; values?: Record<string, string> } | { needOrgApply: true } | null

const valueOf = (values: FormValues, key: string) => (Object.hasOwn(values, key) ? String(values[key] ?? '').trim() : '')

export function checkApplication(input: ApplyCheckInput): ApplyCheck {
  if (!input.productSelected || !input.detailLoaded) return { warn: 'check.product' }
  const personal = input.subject === 'personal'
  if (!personal && !input.modify) {
    if (!input.orgType) return { warn: 'check.orgType' }
    // Until the organisation's status is read an onboarded organisation looks like one that never applied.
    if (input.onboarding.state === 'unknown') return { warn: 'apply.onboardingState.unknown' }
    if (input.onboarding.state === 'unread') return { warn: 'apply.onboardingState.unread' }
    if (input.onboarding.state === 'rejected') return { warn: 'check.orgRejected' }
    if (input.onboarding.organizationId <= 0 && input.onboarding.applicationId <= 0) return { needOrgApply: true }
  }
  if (personal) {
    if (!input.identityTags.length) return { warn: 'check.identity' }
    if (!input.sportIds.length) return { warn: 'check.sport' }
    if (input.mediaAccounts <= 0) return { warn: 'check.media' }
  }
  for (const field of input.fields) {
    const value = valueOf(input.values, field.key)
    if (!value) {
      if (field.required) return { warn: 'check.required', values: { label: field.label } }
      continue
    }
    if (!personal) continue
    if (field.key === 'idCard' && !idCardPattern.test(value)) return { warn: 'check.idCard' }
    if (field.key === 'contactPhone' && !mobilePattern.test(value)) return { warn: 'check.phone' }
    if (field.key === 'backupContactPhone' && !mobilePattern.test(value)) return { warn: 'check.backupPhone' }
    if (field.key === 'email' && !emailPattern.test(value)) return { warn: 'check.email' }
  }
  if (personal) {
    const phone = valueOf(input.values, 'contactPhone')
    if (phone && phone === valueOf(input.values, 'backupContactPhone')) return { warn: 'check.samePhones' }
  }
  return null
}

// {field key: trimmed value} of every field of the product, as JSON text.
export function formDataText(fields: readonly FormField[], values: FormValues): string {
  return JSON.stringify(Object.fromEntries(fields.map((field) => [field.key, valueOf(values, field.key)])))
}

export function typeCodesFor(subject: Subject, orgType: string, identityTags: readonly string[]) {
  return subject === 'org'
    ? { typeCode: orgType, typeCodes: [] as string[] }
    : { typeCode: identityTags[0] ?? '', typeCodes: [...identityTags] }
}

// What the organisation gave at onboarding, carried into its application so it is not typed twice.
export interface OnboardingDetails {
  name: string
  type: string
  contactName: string
  contactPhone: string
}

const carriedFields: Record<string, keyof OnboardingDetails> = {
  orgName: 'name',
  contactName: 'contactName',
  contactPhone: 'contactPhone',
}

// The form values the onboarding details fill: only fields of the product that are still empty, so
// nothing the user typed is overwritten.
export function carriedValues(fields: readonly FormField[], values: FormValues, details: OnboardingDetails): FormValues {
  const filled: FormValues = {}
  for (const field of fields) {
    if (!Object.hasOwn(carriedFields, field.key) || valueOf(values, field.key)) continue
    const value = details[carriedFields[field.key]].trim()
    if (value) filled[field.key] = value
  }
  return filled
}
