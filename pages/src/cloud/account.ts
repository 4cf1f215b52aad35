// The account store of this window (every window holds its own copy). The core lives here: state,
// derived values, `ready`, the host sync and the relayed updates. The cloud client's hooks and the
// profile refresh plug in through `accountHooks`.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { invoke } from '@/bridge'
import { emitToAll, onAppEvent } from '@/shell/window-client'
import { maskPhone } from '@/shell/mask-phone'
import { router } from '@/shell/router'
import { t } from '@/shell/catalogue'
import { cloudApi } from './api'
import { refreshUserInfo, wireCloudToAccount } from './session'
import { accountLeft } from './account-boundary'
import { setStorageAccount } from './account-storage'
import { freshEmptyAccount, leavesAccount, nowSeconds, shouldAdopt, type AccountInfo } from './account-info'
import { signOutLimits } from './sign-out-limits'
import { whileEndingWork } from './ending-work'
import { followAccountWork, sendHeldWork } from './account-work'

export type { AccountInfo, AccountUser } from './account-info'
export { emptyAccount } from './account-info'

// What the cloud client fills in at start (installAccountHooks): the profile refresh. Until then it does
// nothing.
export const accountHooks = {
  refreshUserInfo: async (): Promise<void> => undefined,
  // Run once per sign-out of this window, right after its account is cleared (the broadcast's cloud
  // socket ends there).
  onLogout: new Set<() => void>(),
  // Run and awaited once per sign-out of this window while the account still holds its token: work begun
  // for the account ends with it (a broadcast's relays, pushes and seat end in the cloud only with it).
  beforeLogout: new Set<() => Promise<void>>(),
}

// A sign-out waits at most `signOutLimits.workMs` for the account's work to end: a cloud that does not
// answer must not keep the account signed in. The work other windows hold is sent first: the ending work
// here stops the console, whose exit closes the tool windows.
function endAccountWork(): Promise<void> {
  const work = sendHeldWork(signOutLimits.handOffMs).then(() =>
    Promise.all([...accountHooks.beforeLogout].map((hook) => Promise.resolve().then(hook).catch(() => undefined))),
  )
  let timer: ReturnType<typeof setTimeout> | undefined
  const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, signOutLimits.workMs)))
  return Promise.race([work.then(() => undefined), limit]).finally(() => clearTimeout(timer))
}

export const useAccountStore = defineStore('account', () => {
  const state = ref<AccountInfo>(freshEmptyAccount())
  const isLogin = computed(() => state.value.token !== '')
  const userInfo = computed(() => state.value.user)
  const anchor = computed(() => state.value.anchor)
  const maskedPhone = computed(() => maskPhone(state.value.user.phone))
  // True from a sign-out's start until it has ended: the window shows it is signing out meanwhile.
  const leaving = ref(false)

  let markReady!: () => void
  const ready = new Promise<void>((resolve) => (markReady = resolve))
  let listening = false

  // Whatever window the change came from, an account that leaves takes its areas' data with it.
  function moveTo(next: AccountInfo): void {
    const leaving = leavesAccount(state.value, next)
    state.value = next
    // Page storage follows the account before the areas reset, so nothing they do reaches the last one's keys.
    setStorageAccount(next.token ? next.user?.id : 0)
    if (leaving) accountLeft()
  }

  function applyAccountInfo(info: AccountInfo): void {
    moveTo({ ...info, needRefresh: false })
  }

  function clearAccountInfo(): void {
    moveTo(freshEmptyAccount())
  }

  const copy = (): AccountInfo => JSON.parse(JSON.stringify(state.value)) as AccountInfo

  // Answers whether the host kept the account on this computer; either way it holds for this run.
  async function setAccountInfo(info: AccountInfo): Promise<boolean> {
    applyAccountInfo({ ...info, version: nowSeconds() })
    const sent = copy()
    const saved = await invoke('set_account_info', { info: sent }).then(
      () => true,
      () => false,
    )
    await emitToAll('set-account-info', sent).catch(() => undefined)
    return saved
  }

  async function updateTokens(token?: string, refreshToken?: string): Promise<void> {
    const next = copy()
    if (token) next.token = token
    if (refreshToken) next.refreshToken = refreshToken
    next.version = nowSeconds()
    state.value = next
    await invoke('set_account_info', { info: copy() }).catch(() => undefined)
  }

  async function syncAccountInfo(): Promise<void> {
    try {
      const found = await invoke<unknown>('get_account_info')
      if (shouldAdopt(state.value, found)) applyAccountInfo(found)
    } catch {
      // The window keeps its own state.
    } finally {
      markReady()
    }
  }

  async function listenSyncEvents(): Promise<void> {
    if (listening) return
    listening = true
    // The account's own events first: another window's sign-in sent while this one still sets up its other
    // listeners would otherwise be missed, and the window would stay signed out.
    await onAppEvent('set-account-info', (payload) => {
      if (shouldAdopt(state.value, payload)) applyAccountInfo(payload)
    })
    await onAppEvent('user-logout', () => {
      clearAccountInfo()
      void router.push('/login')
    })
    await followAccountWork().catch(() => undefined)
  }

  // Parallel requests that meet an expired sign-in each ask for a sign-out: they all share the one under way.
  let signingOut: Promise<void> | null = null

  async function signOut(): Promise<void> {
    // A quit waits for the endings and for the host to forget the account, within the same bound.
    await whileEndingWork(signOutLimits.quitMs, async () => {
      await endAccountWork()
      await invoke('director_stop').catch(() => undefined)
      clearAccountInfo()
      for (const hook of accountHooks.onLogout) {
        try {
          hook()
        } catch {
          // One listener's failure does not keep the account signed in.
        }
      }
      await invoke('user_logout').catch(() => undefined)
    })
    await emitToAll('user-logout', null).catch(() => undefined)
    await router.push('/login')
  }

  function logout(): Promise<void> {
    if (signingOut) return signingOut
    if (!isLogin.value) return router.push('/login').then(() => undefined)
    leaving.value = true
    signingOut = signOut().finally(() => {
      signingOut = null
      leaving.value = false
    })
    return signingOut
  }

  const refreshUserInfo = () => accountHooks.refreshUserInfo()

  return {
    state,
    isLogin,
    userInfo,
    anchor,
    maskedPhone,
    leaving,
    ready,
    applyAccountInfo,
    clearAccountInfo,
    setAccountInfo,
    updateTokens,
    syncAccountInfo,
    listenSyncEvents,
    logout,
    refreshUserInfo,
  }
})

// Wires the cloud client to this window's account store; the shell calls it once at start.
export function installAccountHooks(): void {
  const store = useAccountStore()
  wireCloudToAccount(cloudApi, store)
  cloudApi.setTranslator((key) => t(key))
  accountHooks.refreshUserInfo = () => refreshUserInfo(cloudApi, store)
}
