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

// The areas' texts load while the account sync is awaited, so a route waits for the slower of the two.
export async function routeGuard(to: RouteLocationNormalized, account: () => SignInState, texts: () => Promise<void>) {
  const [verdict] = await Promise.all([signInGuard(to, account), to.meta.startTextsOnly ? undefined : texts()])
  return verdict
}

router.beforeEach((to) => routeGuard(to, () => useAccountStore(), loadAreaTexts))
