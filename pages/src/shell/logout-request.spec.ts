import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge, removeFakeBridge } from '@/bridge/fake'
import { installLogoutRequestHandler, logoutRequestEvent, requestLogout } from './logout-request'

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('a sign-out asked of the main window', () => {
  afterEach(removeFakeBridge)

  it('is raised to every window, and the main window runs it once per request', async () => {
    const bridge = installFakeBridge({ emit_to_all_renderer: (args: Record<string, unknown>) => bridge.deliver(String(args.channel), args.data) })
    const logout = vi.fn(async () => undefined)
    await installLogoutRequestHandler(logout)
    await installLogoutRequestHandler(logout)
    const fallback = vi.fn(async () => undefined)
    await requestLogout(fallback)
    await flush()
    expect(bridge.calls).toEqual([{ command: 'emit_to_all_renderer', args: { channel: logoutRequestEvent, data: null } }])
    expect(logout).toHaveBeenCalledTimes(1)
    expect(fallback).not.toHaveBeenCalled()
  })

  it('signs out in the asking window when the request cannot be raised', async () => {
    installFakeBridge({ emit_to_all_renderer: new Error('host gone') })
    const fallback = vi.fn(async () => undefined)
    await requestLogout(fallback)
    expect(fallback).toHaveBeenCalledTimes(1)
  })
})
