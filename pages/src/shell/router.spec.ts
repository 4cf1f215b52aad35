import { describe, expect, it } from 'vitest'
import type { RouteLocationNormalized } from 'vue-router'
import { routeGuard, signInGuard } from './router'
import { routes } from './routes'

const to = (requiresAuth?: boolean) => ({ meta: { requiresAuth } }) as unknown as RouteLocationNormalized

describe('the sign-in guard', () => {
  it.each([
    ['a guarded route while signed in', true, true, true],
    ['a guarded route while signed out', true, false, { name: 'Login' }],
    ['an open route while signed out', false, false, true],
  ])('%s', async (_name, guarded, isLogin, expected) => {
    expect(await signInGuard(to(guarded), () => ({ ready: Promise.resolve(), isLogin }))).toEqual(expected)
  })

  it('waits for the first account sync before deciding', async () => {
    let settle!: () => void
    const state = { ready: new Promise<void>((resolve) => (settle = resolve)), isLogin: false }
    const decided = signInGuard(to(true), () => state)
    state.isLogin = true
    settle()
    expect(await decided).toBe(true)
  })

  it('guards every tool route and the hall, and nothing else', () => {
    const guarded = routes.filter((r) => r.meta?.requiresAuth).map((r) => r.path)
    expect(guarded).toEqual([
      '/',
      '/plugin/technical-statistics',
      '/plugin/assistant',
      '/plugin/games',
      '/plugin/camera-position',
      '/plugin/uploader',
      '/plugin/material-designer',
      '/plugin/material-manager',
      '/plugin/user-center',
      '/plugin/certification-center',
    ])
  })
})

describe('the route guard', () => {
  const route = (meta: Record<string, boolean>) => ({ meta }) as unknown as RouteLocationNormalized
  const signedIn = () => ({ ready: Promise.resolve(), isLogin: true })

  it.each([
    ['the sign-in view does not load the areas\' texts', { startTextsOnly: true }, 0],
    ['a tool route waits for the areas\' texts', { requiresAuth: true }, 1],
    ['an open route waits for them too', {}, 1],
  ])('%s', async (_name, meta, loads) => {
    let calls = 0
    const texts = async () => void calls++
    expect(await routeGuard(route(meta), signedIn, texts)).toBe(true)
    expect(calls).toBe(loads)
  })

  it('loads the texts while the account sync is awaited, and decides once both are in', async () => {
    let settleSync!: () => void
    let settleTexts!: () => void
    const state = { ready: new Promise<void>((resolve) => (settleSync = resolve)), isLogin: false }
    let asked = false
    const texts = () => {
      asked = true
      return new Promise<void>((resolve) => (settleTexts = resolve))
    }
    let verdict: unknown = 'pending'
    void routeGuard(route({ requiresAuth: true }), () => state, texts).then((v) => (verdict = v))
    expect(asked).toBe(true)
    settleSync()
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(verdict).toBe('pending')
    settleTexts()
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(verdict).toEqual({ name: 'Login' })
  })
})
