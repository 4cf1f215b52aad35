// What the detail view shows of a passed application: its fields in the product's order, sensitive values
// masked and ID-card images left out.
import type { FormField, FormValues, ServiceNode } from './records'

function chars(value: string): string[] {
  return Array.from(value)
}

// One character "*", two the first and "*", longer the first, "***" and the last.
export function generalMask(value: string): string {
  const c = chars(value)
  if (c.length === 0) return ''
  if (c.length === 1) return '*'
  if (c.length === 2) return `${c[0]}*`
  return `${c[0]}***${c[c.length - 1]}`
}

export function maskIdNumber(value: string): string {
  const c = chars(value)
  if (c.length <= 4) return generalMask(value)
  return `${c.slice(0, 2).join('')}${'*'.repeat(c.length - 4)}${c.slice(-2).join('')}`
}

// Unlike the account's own phone mask this keeps three digits at each end.
export function maskPhoneNumber(value: string): string {
  const digits = value.replace(/\D/g, '')
  if (digits.length < 7) return generalMask(value)
  return `${digits.slice(0, 3)}****${digits.slice(-3)}`
}

export function maskEmail(value: string): string {
  const at = value.indexOf('@')
  if (at <= 0 || at === value.length - 1) return generalMask(value)
  return `${chars(value)[0]}***${value.slice(at)}`
}

export type FieldKind = 'id' | 'phone' | 'email' | 'name' | 'other'

export function fieldKind(key: string, label: string): FieldKind {
  const lower = key.toLowerCase()
  if (label.includes('姓名') || lower === 'realname') return 'name'
  if (lower.includes('idcard') || label.includes('身份证')) return 'id'
  if (['phone', 'mobile', 'tel'].some((part) => lower.includes(part)) || label.includes('电话') || label.includes('手机')) return 'phone'
  if (lower.includes('mail') || label.includes('邮箱') || label.includes('邮件')) return 'email'
  return 'other'
}

export function maskValue(key: string, label: string, value: string): string {
  switch (fieldKind(key, label)) {
    case 'name':
      return value
    case 'id':
      return maskIdNumber(value)
    case 'phone':
      return maskPhoneNumber(value)
    case 'email':
      return maskEmail(value)
    default:
      return generalMask(value)
  }
}

export interface DetailRow {
  key: string
  label: string
  image: boolean
  value: string
}

export function detailRows(fields: readonly FormField[], values: FormValues, status: number): DetailRow[] {
  const passed = status === 2
  const rows: DetailRow[] = []
  for (const field of fields) {
    const value = Object.hasOwn(values, field.key) ? values[field.key] : ''
    if (!value) continue
    const image = field.type === 'image'
    if (passed && image && (field.key.toLowerCase().includes('idcard') || field.label.includes('身份证'))) continue
    rows.push({ key: field.key, label: field.label, image, value: passed && !image ? maskValue(field.key, field.label, value) : value })
  }
  return rows
}

// Titles of the chosen services, looked up anywhere in the tree, in the order chosen.
export function serviceTitles(tree: readonly ServiceNode[], ids: readonly number[]): string[] {
  const titles = new Map<number, string>()
  const walk = (nodes: readonly ServiceNode[]) => {
    for (const node of nodes) {
      if (!titles.has(node.id)) titles.set(node.id, node.title)
      walk(node.children)
    }
  }
  walk(tree)
  return ids.map((id) => titles.get(id)).filter((title): title is string => !!title)
}
