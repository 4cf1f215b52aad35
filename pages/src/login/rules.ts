// Sign-in form rules: field checks, the phone number as the cloud wants it, and sign-in replies.
export type LoginTab = 'appScan' | 'smscode' | 'pass'

const mobilePattern = /^((\+|00)86)?(1[3-9]|9[28])\d{9}$/

export function isValidMobile(mobile: string): boolean {
  return mobilePattern.test(mobile.trim())
}

// The field may hold "+86" or "0086" before the number; the cloud, the remembered phone and the masked
// phone all take the bare 11 digits.
export function normalizeMobile(mobile: string): string {
  const trimmed = mobile.trim()
  const match = /^(?:\+86|0086)(\d{11})$/.exec(trimmed)
  return match ? match[1] : trimmed
}

// The field's maximum length leaves room for a country prefix, which the rule allows.
export function mobileMaxLength(value: string): number {
  if (value.startsWith('+86')) return 14
  if (value.startsWith('0086')) return 15
  return 11
}

// The widest the mobile field ever holds ("0086" and eleven digits). The input's own limit is this, and a
// value is cut to its own form's limit after it arrives: a limit taken from the value before a paste would
// cut a pasted "+8613800138000" to eleven characters.
export const mobileInputMaxLength = 15

export function fitMobile(value: string): string {
  return value.slice(0, mobileMaxLength(value))
}

export function isValidSmsCode(code: string): boolean {
  return /^\d{6}$/.test(code)
}

export function isValidPassword(password: string): boolean {
  return password.length >= 6 && password.length <= 32
}

export interface SignedInUser {
  id: number
  nickname?: string
  avatar?: string
  phone?: string
  [key: string]: unknown
}

export interface SignInReply {
  token?: string
  refreshToken?: string
  user?: SignedInUser
  needVerify?: boolean
}

export function needsVerification(reply: unknown): boolean {
  return !!reply && typeof reply === 'object' && (reply as SignInReply).needVerify === true
}

const blankUser = { id: 0, avatar: '', nickname: '', phone: '', gender: 0, groupId: 0, status: 0 }

// The reply's user record as it came; fields it leaves out read as the blank user's.
export function toSignedInAccount(reply: SignInReply) {
  return {
    token: reply.token ?? '',
    refreshToken: reply.refreshToken ?? '',
    user: { ...blankUser, ...(reply.user ?? {}) },
    anchor: null,
    needRefresh: false,
    version: 0,
  }
}

export type QrState = 'loading' | 'active' | 'scanned' | 'expired'

export type QrVerdict = { kind: 'confirmed'; reply: SignInReply } | { kind: 'state'; state: QrState }

// What a status reply means: confirmed only with a token; pending and scanned keep polling; anything else
// (a confirmation without a token included) ends this code.
export function readQrStatus(reply: unknown): QrVerdict {
  const record = reply && typeof reply === 'object' ? (reply as SignInReply & { status?: unknown }) : {}
  if (record.status === 'confirmed' && typeof record.token === 'string' && record.token) {
    return { kind: 'confirmed', reply: record }
  }
  if (record.status === 'pending') return { kind: 'state', state: 'active' }
  if (record.status === 'scanned') return { kind: 'state', state: 'scanned' }
  return { kind: 'state', state: 'expired' }
}

// The address the mobile app scans; the token is encoded so a token holding "&" or "#" stays one value.
export function scanLoginUrl(webOrigin: string, qrToken: string): string {
  return `${webOrigin.replace(/\/+$/, '')}/scan-login?qrToken=${encodeURIComponent(qrToken)}`
}
