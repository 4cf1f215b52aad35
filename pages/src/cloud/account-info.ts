// The signed-in account as every window holds it, and the rule that decides which copy wins.

export interface AccountUser {
  id: number
  avatar: string
  nickname: string
  phone: string
  gender: number
  groupId: number
  status: number
  [key: string]: unknown
}

export interface AccountInfo {
  token: string
  refreshToken: string
  user: AccountUser
  anchor: Record<string, unknown> | null
  needRefresh: boolean
  version: number
}

export const emptyAccount: Readonly<AccountInfo> = Object.freeze({
  token: '',
  refreshToken: '',
  user: Object.freeze({ id: 0, avatar: '', nickname: '', phone: '', gender: 0, groupId: 0, status: 0 }),
  anchor: null,
  needRefresh: false,
  version: 0,
}) as Readonly<AccountInfo>

export function freshEmptyAccount(): AccountInfo {
  return JSON.parse(JSON.stringify(emptyAccount)) as AccountInfo
}

function versionOf(info: unknown): number {
  const version = (info as { version?: unknown } | null)?.version
  return typeof version === 'number' && Number.isInteger(version) ? version : 0
}

// Another copy (from the host or another window) replaces ours only when it is signed in and strictly
// newer; our own relayed copy carries our version and so changes nothing.
export function shouldAdopt(current: AccountInfo, other: unknown): other is AccountInfo {
  if (!other || typeof other !== 'object') return false
  const token = (other as { token?: unknown }).token
  return typeof token === 'string' && token !== '' && versionOf(other) > versionOf(current)
}

export const nowSeconds = (): number => Math.floor(Date.now() / 1000)

// Whether taking `next` ends the account `current` holds: it is cleared, or another user is taken. A renewed
// token or a fuller profile of the same user is the same account.
export function leavesAccount(current: AccountInfo, next: AccountInfo): boolean {
  if (!current.token) return false
  if (!next.token) return true
  const was = Number(current.user?.id) || 0
  const now = Number(next.user?.id) || 0
  return was > 0 && now > 0 && was !== now
}
