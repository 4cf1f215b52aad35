// What the cloud sends about applications, products, accounts and organisations, read into plain records.
// Every field is taken only with the type it should have, so a malformed reply shows as empty, never as
// markup or as an exception inside a view.

export type FormValues = Record<string, string>

export interface Application {
  id: number
  certificationId: number
  certificationName: string
  subjectType: string
  status: number
  payStatus: number
  payAmount: number
  applyType: string
  typeName: string
  typeCode: string
  typeCodes: string[]
  formData: FormValues
  serviceIds: number[]
  sportIds: number[]
  rejectReason: string
  remainingChances: number
  expireTime: string
  createTime: string
}

export interface Benefit {
  id: number
  title: string
}

export interface Product {
  id: number
  name: string
  price: number
  subjectType: string
  benefits: Benefit[]
}

export interface ProductType {
  code: string
  name: string
  certPrice: number
}

export type FieldType = 'text' | 'textarea' | 'select' | 'image'

export interface FormField {
  key: string
  label: string
  type: FieldType
  required: boolean
  placeholder: string
  options: string[]
}

export interface ProductDetail extends Product {
  description: string
  types: ProductType[]
  formFields: FormField[]
}

export interface MediaAccount {
  id: number
  platform: string
  accountId: string
  nickname: string
  fansCount: number
  screenshot: string
}

export interface ServiceNode {
  id: number
  title: string
  children: ServiceNode[]
}

export interface Named {
  id: number
  name: string
}

export interface CodeName {
  code: string
  name: string
}

type Raw = Record<string, unknown>

export function isPlainObject(value: unknown): value is Raw {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return false
  const proto = Object.getPrototypeOf(value)
  return proto === Object.prototype || proto === null
}

export function text(value: unknown): string {
  if (typeof value === 'string') return value
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

export function num(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}

// An id that may go into a path: a positive whole number, else null.
export function positiveId(value: unknown): number | null {
  const n = typeof value === 'number' ? value : typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : NaN
  return Number.isSafeInteger(n) && n > 0 ? n : null
}

function list(value: unknown): Raw[] {
  return Array.isArray(value) ? value.filter(isPlainObject) : []
}

// The records of a reply that comes as a bare list or as {list}.
function listOf(reply: unknown): Raw[] {
  return list(Array.isArray(reply) ? reply : isPlainObject(reply) ? reply.list : undefined)
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.map(text).filter((item) => item !== '') : []
}

function ids(value: unknown): number[] {
  return Array.isArray(value) ? value.map(positiveId).filter((id): id is number => id !== null) : []
}

function valueText(value: unknown): string {
  if (typeof value === 'string') return value
  if (typeof value === 'number' || typeof value === 'boolean') return String(value)
  if (value === null || value === undefined) return ''
  try {
    return JSON.stringify(value) ?? ''
  } catch {
    return ''
  }
}

// The application's form values: JSON text of a plain object (an object as it is), each value as text.
// Anything else reads as no values. Own keys only, so "__proto__" stays an ordinary key.
export function parseFormData(value: unknown): FormValues {
  let parsed: unknown = value
  if (typeof value === 'string') {
    try {
      parsed = JSON.parse(value)
    } catch {
      return {}
    }
  }
  if (!isPlainObject(parsed)) return {}
  return Object.fromEntries(Object.keys(parsed).map((key) => [key, valueText(parsed[key])]))
}

export function toApplication(raw: Raw): Application {
  return {
    id: num(raw.id),
    certificationId: num(raw.certificationId),
    certificationName: text(raw.certificationName),
    subjectType: text(raw.subjectType),
    status: num(raw.status),
    payStatus: num(raw.payStatus),
    payAmount: num(raw.payAmount),
    applyType: text(raw.applyType),
    typeName: text(raw.typeName),
    typeCode: text(raw.typeCode),
    typeCodes: texts(raw.typeCodes),
    formData: parseFormData(raw.formData),
    serviceIds: ids(raw.serviceIds),
    sportIds: ids(raw.sportIds),
    rejectReason: text(raw.rejectReason),
    remainingChances: num(raw.remainingChances),
    expireTime: text(raw.expireTime),
    createTime: text(raw.createTime),
  }
}

// The applications of a "my certifications" reply; anything that is not a list reads as none.
export function applicationsFromReply(reply: unknown): Application[] {
  return isPlainObject(reply) ? list(reply.applications).map(toApplication) : []
}

function toBenefits(value: unknown): Benefit[] {
  return list(value).map((raw) => ({ id: num(raw.id), title: text(raw.title) }))
}

export function toProduct(raw: Raw): Product {
  return {
    id: num(raw.id),
    name: text(raw.name),
    price: num(raw.price),
    subjectType: text(raw.subjectType),
    benefits: toBenefits(raw.benefits),
  }
}

export function productsFromReply(reply: unknown): Product[] {
  return listOf(reply).map(toProduct).filter((product) => positiveId(product.id) !== null)
}

const fieldTypes: readonly FieldType[] = ['text', 'textarea', 'select', 'image']

function toField(raw: Raw): FormField {
  const type = text(raw.type)
  return {
    key: text(raw.key),
    label: text(raw.label),
    type: (fieldTypes as readonly string[]).includes(type) ? (type as FieldType) : 'text',
    required: raw.required === true || raw.required === 1,
    placeholder: text(raw.placeholder),
    options: texts(raw.options),
  }
}

export function productDetailFromReply(reply: unknown): ProductDetail | null {
  if (!isPlainObject(reply)) return null
  return {
    ...toProduct(reply),
    description: text(reply.description),
    types: list(reply.types).map((raw) => ({ code: text(raw.code), name: text(raw.name), certPrice: num(raw.certPrice) })),
    formFields: list(reply.formFields).map(toField).filter((field) => field.key !== ''),
  }
}

export function mediaAccountsFromReply(reply: unknown): MediaAccount[] {
  return listOf(reply).map((raw) => ({
    id: num(raw.id),
    platform: text(raw.platform),
    accountId: text(raw.accountId),
    nickname: text(raw.nickname),
    fansCount: num(raw.fansCount),
    screenshot: text(raw.screenshot),
  }))
}

function toNode(raw: Raw, depth: number): ServiceNode {
  return {
    id: num(raw.id),
    title: text(raw.title),
    children: depth > 8 ? [] : list(raw.children).map((child) => toNode(child, depth + 1)),
  }
}

export function serviceTreeFromReply(reply: unknown): ServiceNode[] {
  return listOf(reply).map((raw) => toNode(raw, 0))
}

export function sportsFromReply(reply: unknown): Named[] {
  return listOf(reply).map((raw) => ({ id: num(raw.id), name: text(raw.name) }))
}

export function codeNamesFromReply(reply: unknown): CodeName[] {
  return listOf(reply)
    .map((raw) => ({ code: text(raw.code), name: text(raw.name) }))
    .filter((item) => item.code !== '')
}

export interface OrganizationStatus {
  organizationId: number | null
  application: { id: number; status: number } | null
}

export function organizationStatusFromReply(reply: unknown): OrganizationStatus {
  const raw = isPlainObject(reply) ? reply : {}
  const organization = isPlainObject(raw.organization) ? positiveId(raw.organization.id) : null
  const application = isPlainObject(raw.application) && positiveId(raw.application.id) !== null
    ? { id: positiveId(raw.application.id) as number, status: num(raw.application.status) }
    : null
  return { organizationId: organization, application }
}
