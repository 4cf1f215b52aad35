// Certification kinds, their badge colours and ranks, and the choice of the badge an account shows.
import { num, positiveId, text } from './records'

export interface HeldCertification {
  id: number
  certificationId?: number
  code: string
  certificationName: string
  status: number
  expireTime?: string
}

interface Kind {
  colour: string
  rank: number
}

const kinds: Record<string, Kind> = {
  media: { colour: '#3B6CFF', rank: 1 },
  pro_media: { colour: '#7D3DEC', rank: 2 },
  sports_org: { colour: '#F0A13C', rank: 3 },
  large_org: { colour: '#D9A400', rank: 4 },
}

function kind(code: string | null | undefined): Kind | undefined {
  return code && Object.prototype.hasOwnProperty.call(kinds, code) ? kinds[code] : undefined
}

export function certificationRank(code: string | null | undefined): number {
  return kind(code)?.rank ?? 0
}

export function certificationColour(code: string | null | undefined): string {
  return kind(code)?.colour ?? kinds.media.colour
}

function two(value: number): string {
  return String(value).padStart(2, '0')
}

// The local time written the way the cloud writes expiry times, so the two compare as text.
export function localTimestamp(now: Date = new Date()): string {
  return (
    `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())} ` +
    `${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}`
  )
}

// An empty expiry never ends; otherwise the certification holds while its end is strictly later than now.
export function isCertificationValid(expireTime: string | null | undefined, now: Date = new Date()): boolean {
  if (!expireTime) return true
  return expireTime > localTimestamp(now)
}

export function bestCertification(
  held: readonly HeldCertification[] | null | undefined,
  now: Date = new Date(),
): HeldCertification | null {
  let best: HeldCertification | null = null
  for (const item of held ?? []) {
    if (!item || item.status !== 1 || !isCertificationValid(item.expireTime, now)) continue
    if (
      !best ||
      certificationRank(item.code) > certificationRank(best.code) ||
      (certificationRank(item.code) === certificationRank(best.code) && Number(item.id) > Number(best.id))
    ) {
      best = item
    }
  }
  return best
}

export interface ChipStyle {
  background: string
  borderColor: string
  boxShadow: string
}

export function certificationChipStyle(code: string | null | undefined): ChipStyle {
  const colour = certificationColour(code)
  return {
    background:
      'linear-gradient(180deg, rgba(255, 255, 255, 0.34) 0%, rgba(255, 255, 255, 0.06) 46%, rgba(0, 0, 0, 0.12) 100%), ' +
      colour,
    borderColor: 'rgba(0, 0, 0, 0.22)',
    boxShadow: `0 2px 6px ${colour}59, inset 0 1px 0 rgba(255, 255, 255, 0.5), inset 0 -1px 0 rgba(0, 0, 0, 0.22)`,
  }
}

export function certificationDate(text: string | null | undefined): string {
  if (!text) return ''
  const space = text.indexOf(' ')
  return space < 0 ? text : text.slice(0, space)
}

// The held list of a "my certifications" reply, each item read into the record's own types; anything that
// is not a list reads as none. An item whose expiry is not text cannot be judged and is left out: read as
// empty it would look permanent, kept as it came it throws where it is shown.
export function heldFromReply(reply: unknown): HeldCertification[] {
  const list = reply && typeof reply === 'object' ? (reply as { certifications?: unknown }).certifications : undefined
  if (!Array.isArray(list)) return []
  const held: HeldCertification[] = []
  for (const item of list) {
    if (!item || typeof item !== 'object' || Array.isArray(item)) continue
    const raw = item as Record<string, unknown>
    if (raw.expireTime !== undefined && raw.expireTime !== null && typeof raw.expireTime !== 'string') continue
    const productId = positiveId(raw.certificationId)
    held.push({
      id: num(raw.id),
      ...(productId !== null ? { certificationId: productId } : {}),
      code: text(raw.code),
      certificationName: text(raw.certificationName),
      status: num(raw.status),
      expireTime: typeof raw.expireTime === 'string' ? raw.expireTime : '',
    })
  }
  return held
}
