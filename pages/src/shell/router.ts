// The router of this window on the URL hash, with the sign-in guard.
import { createRouter, createWebHashHistory, type RouteLocationNormalized } from 'vue-router'
import { useAccountStore } from '@/cloud/account'
import { loadAreaTexts } from './catalogue'
import { routes } from './routes'

export interface SignInState {
  ready: Promise<void>
  isLogin: boolean
}

// Routes that need sign-in wait for the window's first account sync; a signed-out window goes to Login.
export async function signInGuard(to: RouteLocationNormalized, account: () => SignInState) {
  if (!to.meta.requiresAuth) return true
  await account().ready
  return account().isLogin ? true : { name: 'Login' }
}

export const router = createRouter({
  history: createWebHashHistory(),
  routes,
})

// A route that is shown waits for the areas' texts, unless it needs only the start texts. A route the
// sign-in guard sends elsewhere loads nothing: the signed-out main window, asked for the hall, shows the
// sign-in view without them. (Tool windows asked for the texts beside their start bundle, so by now the
// load is under way or done.)
export async function routeGuard(to: RouteLocationNormalized, account: () => SignInState, texts: () => Promise<void>) {
  const verdict = await signInGuard(to, account)
  if (verdict === true && !to.meta.startTextsOnly) await texts()
  return verdict
}

router.beforeEach((to) => routeGuard(to, () => useAccountStore(), loadAreaTexts))
