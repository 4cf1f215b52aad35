// The list view's rules: the method cards, when they show, and how an application's status reads.
import { isCertificationValid, type HeldCertification } from './rules'
import type { Application, Benefit, Product } from './records'
import type { Subject } from './apply-rules'

export interface MethodCard {
  subject: Subject
  lowestPrice: number
  benefits: Benefit[]
}

function card(subject: Subject, products: Product[]): MethodCard | null {
  if (!products.length) return null
  return { subject, lowestPrice: Math.min(...products.map((p) => p.price)), benefits: products[0].benefits }
}

export function methodCards(products: readonly Product[]): MethodCard[] {
  const org = card('org', products.filter((p) => p.subjectType === 'org'))
  const personal = card('personal', products.filter((p) => p.subjectType !== 'org'))
  return [org, personal].filter((c): c is MethodCard => c !== null)
}

export function heldShown(held: readonly HeldCertification[], now: Date = new Date()): HeldCertification[] {
  return held.filter((item) => item.status === 1 && isCertificationValid(item.expireTime, now))
}

// The account may start a new application only while it holds nothing valid and has none open.
export function offersMethods(held: readonly HeldCertification[], applications: readonly Application[], now: Date = new Date()): boolean {
  return heldShown(held, now).length === 0 && !applications.some((a) => [0, 1, 3].includes(a.status))
}

const statusTable: Record<number, { key: string; colour: string }> = {
  0: { key: 'status.unpaid', colour: '#ED7B2F' },
  1: { key: 'status.reviewing', colour: '#ED7B2F' },
  2: { key: 'status.passed', colour: '#2BA471' },
  3: { key: 'status.modify', colour: '#ED7B2F' },
  5: { key: 'status.failed', colour: '#D54941' },
}

export function applicationStatus(status: number): { key: string; colour: string } {
  return Object.hasOwn(statusTable, status) ? statusTable[status] : { key: 'status.cancelled', colour: '#ED7B2F' }
}

export const isUnpaid = (a: Application) => a.status === 0 && a.payStatus === 0

export const platforms = ['douyin', 'kuaishou', 'shipinhao', 'bilibili', 'toutiao', 'xiaohongshu', 'other'] as const

// The catalogue key of a platform's label, or null for a platform the centre does not know (shown as its code).
export function platformKey(platform: string): string | null {
  return (platforms as readonly string[]).includes(platform) ? `platform.${platform}` : null
}
