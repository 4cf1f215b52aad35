import { describe, expect, it } from 'vitest'
import type { RouteLocationNormalized } from 'vue-router'
import { signInGuard } from './router'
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
