// How the cloud client and the window's account store meet: the client reads the tokens and calls back for
// renewed tokens, a lost sign-in and a resync; the profile refresh reads the cloud. Kept apart from the
// store so that both sides can be tested with fakes.
import type { CloudApi } from './api'
import { installSocketAccount } from './socket'

export interface SessionUser {
  id: number
  [key: string]: unknown
}

export interface SessionInfo {
  token: string
  refreshToken: string
  user: SessionUser
  anchor: Record<string, unknown> | null
  needRefresh: boolean
  version: number
}

// The parts of the account store this module uses (a Pinia store unwraps its refs to these).
export interface SessionStore {
  readonly state: SessionInfo
  updateTokens(token?: string, refreshToken?: string): unknown
  logout(): unknown
  syncAccountInfo(): Promise<unknown>
  setAccountInfo(info: SessionInfo): Promise<unknown>
}

const PROFILE_MAX_AGE_SECONDS = 43200
const SIGN_IN_CHECK_PATH = '/user/profile'

export function wireCloudToAccount(api: CloudApi, store: SessionStore): void {
  api.installHooks({
    getToken: () => store.state.token,
    getRefreshToken: () => store.state.refreshToken,
    updateTokens: (token, refreshToken) => {
      void store.updateTokens(token, refreshToken)
    },
    logout: () => store.logout(),
    syncAccountInfo: () => store.syncAccountInfo(),
  })
  installSocketAccount({
    getToken: () => store.state.token,
    getUserId: () => Number(store.state.user.id) || 0,
    // A quiet read that needs the token: a 401 renews it (or signs out) as for any call. The socket waits
    // for its answer before it checks again, whichever account it ends under.
    checkSignIn: () =>
      api.get(SIGN_IN_CHECK_PATH, { showErrorMessage: false, retry: 0, settleAfterAccountLeft: true }).then(
        () => true,
        () => false,
      ),
  })
}

const emptyUser = (): SessionUser => ({ id: 0, avatar: '', nickname: '', phone: '', gender: 0, groupId: 0, status: 0 })

// Fetches profile and creator record when asked to or when the copy is 12 hours old. A reply that comes
// back after the sign-in changed (logout, another account) is dropped.
export async function refreshUserInfo(api: CloudApi, store: SessionStore, nowSeconds = Math.floor(Date.now() / 1000)) {
  const started = store.state
  if (!started.token) return
  if (!started.needRefresh && nowSeconds - started.version < PROFILE_MAX_AGE_SECONDS) return
  const token = started.token
  let profile: Record<string, unknown>
  let creator: { anchor?: Record<string, unknown> | null } | null
  try {
    ;[profile, creator] = await Promise.all([
      api.get<Record<string, unknown>>('/user/profile'),
      api.get<{ anchor?: Record<string, unknown> | null }>('/user/creator/init').catch(() => ({ anchor: null })),
    ])
  } catch {
    return
  }
  const current = store.state
  if (current.token !== token) return
  await store.setAccountInfo({
    ...current,
    user: { ...emptyUser(), ...(profile ?? {}) } as SessionUser,
    anchor: creator?.anchor ?? current.anchor ?? null,
  })
}
