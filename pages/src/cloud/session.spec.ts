import { describe, expect, it } from 'vitest'
import type { CloudApi } from './api'
import { refreshUserInfo, type SessionInfo, type SessionStore } from './session'

const NOW = 1_800_000_000

function account(overrides: Partial<SessionInfo> = {}): SessionInfo {
  return {
    token: 'T',
    refreshToken: 'R',
    user: { id: 7, nickname: 'old', phone: '13800138000' },
    anchor: { level: 1 },
    needRefresh: false,
    version: NOW - 10,
    ...overrides,
  }
}

function fakeStore(info: SessionInfo) {
  const saved: SessionInfo[] = []
  const store: SessionStore & { state: SessionInfo } = {
    state: info,
    updateTokens: () => undefined,
    logout: () => undefined,
    syncAccountInfo: async () => undefined,
    setAccountInfo: async (next) => {
      saved.push(next)
      store.state = next
    },
  }
  return { store, saved }
}

function fakeApi(replies: Record<string, () => Promise<unknown>>) {
  const asked: string[] = []
  const api = {
    get: (path: string) => {
      asked.push(path)
      return replies[path]()
    },
  } as unknown as CloudApi
  return { api, asked }
}

describe('refreshUserInfo', () => {
  it.each([
    { name: 'not signed in', info: account({ token: '' }), fetches: false },
    { name: 'fresh copy', info: account(), fetches: false },
    { name: 'asked to refresh', info: account({ needRefresh: true }), fetches: true },
    { name: '12 hours old', info: account({ version: NOW - 43200 }), fetches: true },
    { name: 'just under 12 hours', info: account({ version: NOW - 43199 }), fetches: false },
  ])('$name', async ({ info, fetches }) => {
    const { store, saved } = fakeStore(info)
    const { api, asked } = fakeApi({
      '/user/profile': async () => ({ id: 7, nickname: 'new' }),
      '/user/creator/init': async () => ({ anchor: { level: 2 } }),
    })
    await refreshUserInfo(api, store, NOW)
    expect(asked.length > 0).toBe(fetches)
    expect(saved.length).toBe(fetches ? 1 : 0)
  })

  it('puts the profile over an empty user and takes the creator record', async () => {
    const { store, saved } = fakeStore(account({ needRefresh: true }))
    const { api } = fakeApi({
      '/user/profile': async () => ({ id: 7, nickname: 'new', extra: 'x' }),
      '/user/creator/init': async () => ({ anchor: { level: 2 } }),
    })
    await refreshUserInfo(api, store, NOW)
    expect(saved[0].user).toEqual({ id: 7, avatar: '', nickname: 'new', phone: '', gender: 0, groupId: 0, status: 0, extra: 'x' })
    expect(saved[0].anchor).toEqual({ level: 2 })
    expect(saved[0].token).toBe('T')
  })

  it.each([
    { name: 'a failed creator call keeps the current anchor', creator: async () => Promise.reject(new Error('x')), anchor: { level: 1 } },
    { name: 'a creator reply without anchor keeps the current one', creator: async () => ({}), anchor: { level: 1 } },
  ])('$name', async ({ creator, anchor }) => {
    const { store, saved } = fakeStore(account({ needRefresh: true }))
    const { api } = fakeApi({ '/user/profile': async () => ({ id: 7 }), '/user/creator/init': creator })
    await refreshUserInfo(api, store, NOW)
    expect(saved[0].anchor).toEqual(anchor)
  })

  it('a failed profile call changes nothing', async () => {
    const { store, saved } = fakeStore(account({ needRefresh: true }))
    const { api } = fakeApi({
      '/user/profile': async () => Promise.reject(new Error('down')),
      '/user/creator/init': async () => ({ anchor: null }),
    })
    await refreshUserInfo(api, store, NOW)
    expect(saved).toEqual([])
  })

  it('a profile that arrives after logout does not bring the account back', async () => {
    const { store, saved } = fakeStore(account({ needRefresh: true }))
    let answer: (value: unknown) => void = () => undefined
    const { api } = fakeApi({
      '/user/profile': () => new Promise((resolve) => (answer = resolve)),
      '/user/creator/init': async () => ({ anchor: null }),
    })
    const running = refreshUserInfo(api, store, NOW)
    store.state = account({ token: '', refreshToken: '' })
    answer({ id: 7, nickname: 'late' })
    await running
    expect(saved).toEqual([])
  })
})
