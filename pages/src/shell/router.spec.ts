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
  const account = (isLogin: boolean) => () => ({ ready: Promise.resolve(), isLogin })

  it.each([
    ['the sign-in view does not load the areas\' texts', { startTextsOnly: true }, true, true, 0],
    ['a tool route waits for the areas\' texts', { requiresAuth: true }, true, true, 1],
    ['an open route waits for them too', {}, false, true, 1],
    ['a guarded route sent to sign-in loads nothing', { requiresAuth: true }, false, { name: 'Login' }, 0],
  ])('%s', async (_name, meta, isLogin, verdict, loads) => {
    let calls = 0
    const texts = async () => void calls++
    expect(await routeGuard(route(meta), account(isLogin), texts)).toEqual(verdict)
    expect(calls).toBe(loads)
  })

  it('lets a shown route through only once the texts are in', async () => {
    let settleTexts!: () => void
    const texts = () => new Promise<void>((resolve) => (settleTexts = resolve))
    let verdict: unknown = 'pending'
    void routeGuard(route({ requiresAuth: true }), account(true), texts).then((v) => (verdict = v))
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(verdict).toBe('pending')
    settleTexts()
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(verdict).toBe(true)
  })
})
