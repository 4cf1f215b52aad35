// The router of this window on the URL hash, with the sign-in guard.
import { createRouter, createWebHashHistory, type RouteLocationNormalized } from 'vue-router'
import { useAccountStore } from '@/cloud/account'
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

router.beforeEach((to) => signInGuard(to, () => useAccountStore()))
