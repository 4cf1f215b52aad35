// The account store wired to the cloud client, over a fake bridge whose HTTP client plays the cloud.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { bytesToBase64, utf8Encode } from './bytes'
import { cloudApi } from './api'
import { installAccountHooks, useAccountStore } from './account'
import { configureCloud } from './settings'

const API = 'http://api.test:9000'
type Cloud = (path: string, headers: Record<string, string>, body: unknown) => { status?: number; body: unknown }

function fakeCloud(cloud: Cloud): FakeBridge {
  return installFakeBridge({
    'http.fetch': (args: Record<string, unknown>) => {
      const url = new URL(String(args.url))
      const headers = Object.fromEntries(args.headers as Array<[string, string]>)
      const body = args.body ? JSON.parse(atob(String(args.body))) : null
      const reply = cloud(url.pathname, headers, body)
      return { status: reply.status ?? 200, url: String(args.url), headers: [], body: bytesToBase64(utf8Encode(JSON.stringify(reply.body))) }
    },
    set_account_info: null,
    get_account_info: null,
    director_stop: null,
    user_logout: null,
    emit_to_all_renderer: null,
  })
}

const signedIn = {
  token: 'T1',
  refreshToken: 'R1',
  user: { id: 5, avatar: '', nickname: 'n', phone: '13800138000', gender: 0, groupId: 0, status: 0 },
  anchor: null,
  needRefresh: false,
  version: 0,
}

beforeEach(() => {
  setActivePinia(createPinia())
  configureCloud({ apiOrigin: API })
})
afterEach(() => removeFakeBridge())

describe('the account store and the cloud client', () => {
  it('sends the store\'s token and keeps a renewed pair in the store and the host, without a relay', async () => {
    const bridge = fakeCloud((path, headers) => {
      if (path === '/user/auth/refresh') return { body: { code: 0, data: { token: 'T2', refreshToken: 'R2' } } }
      return headers.Authorization === 'Bearer T2' ? { body: { code: 0, data: 'ok' } } : { body: { code: 401 } }
    })
    installAccountHooks()
    const store = useAccountStore()
    await store.setAccountInfo({ ...signedIn })
    const relaysBefore = bridge.calls.filter((c) => c.command === 'emit_to_all_renderer').length
    await expect(cloudApi.get('/user/a')).resolves.toBe('ok')
    expect(store.state.token).toBe('T2')
    expect(store.state.refreshToken).toBe('R2')
    const stored = bridge.calls.filter((c) => c.command === 'set_account_info').pop()
    expect((stored?.args.info as { token: string }).token).toBe('T2')
    expect(bridge.calls.filter((c) => c.command === 'emit_to_all_renderer').length).toBe(relaysBefore)
  })

  it('a lost sign-in signs the window out in order: stop the console, clear, tell the host, relay', async () => {
    const bridge = fakeCloud((path) =>
      path === '/user/auth/refresh' ? { body: { code: 1005, msg: 'no' } } : { status: 401, body: {} },
    )
    installAccountHooks()
    const store = useAccountStore()
    await store.setAccountInfo({ ...signedIn })
    bridge.calls.length = 0
    await expect(cloudApi.get('/user/a', { showErrorMessage: false })).rejects.toThrow('登录过期，请重新登录')
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(store.isLogin).toBe(false)
    const order = bridge.calls.map((c) => c.command).filter((c) => c !== 'http.fetch' && c !== 'get_account_info')
    expect(order).toEqual(['director_stop', 'user_logout', 'emit_to_all_renderer'])
    expect(bridge.calls.find((c) => c.command === 'emit_to_all_renderer')?.args).toEqual({ channel: 'user-logout', data: null })
  })
})
