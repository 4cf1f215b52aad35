import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const toasts = vi.hoisted(() => ({ errors: [] as string[] }))
vi.mock('@/matches/notify', () => ({ toastError: (text: string) => toasts.errors.push(text) }))

import { createCloudApi } from '@/cloud/api'
import { utf8Encode } from '@/cloud/bytes'
import { configureCloud } from '@/cloud/settings'
import { bindCloudClient } from '@/matches'
import { createFakeCloud, type FakeAnswer } from '@/matches/fake-cloud'
import { useCameraPositionStore } from './store'

const API = 'http://api.test:9000'

function setup(answer: FakeAnswer) {
  const fake = createFakeCloud(answer)
  bindCloudClient(fake)
  setActivePinia(createPinia())
  return { fake, store: useCameraPositionStore() }
}

beforeEach(() => {
  toasts.errors.length = 0
})

describe('remote cameras', () => {
  it.each([
    ['a list reply replaces the list', { list: [{ id: 1, position: 'remote', name: 'A' }, { id: 2, position: 'market', name: 'B' }] }, [1, 2], [1], []],
    ['a reply without a list empties it', { total: 0 }, [], [], []],
    ['a failure keeps the old list and says so', new Error('down'), [9], [9], ['获取机位列表失败']],
  ])('%s', async (_name, reply, all, remote, errors) => {
    const { store } = setup(() => reply)
    store.cameras = [{ id: 9, name: 'old', user_id: 0, user: { nickname: '', uid: '' }, position: 'remote' }]
    await store.refreshRemoteCameras()
    expect(store.cameras.map((c) => c.id)).toEqual(all)
    expect(store.remoteCameras.map((c) => c.id)).toEqual(remote)
    expect(toasts.errors).toEqual(errors)
    expect(store.isLoading).toBe(false)
  })
})

describe('what the window and the console may take as a fact', () => {
  it.each<[string, 'refreshRemoteCameras' | 'refreshPlazaCameras', 'remoteRead' | 'plazaRead']>([
    ['the remote list', 'refreshRemoteCameras', 'remoteRead'],
    ['the event-square list', 'refreshPlazaCameras', 'plazaRead'],
  ])('%s is not known until answered; a later failure keeps the answer and is told as not read', async (_name, refresh, read) => {
    const replies: unknown[] = [new Error('HTTP 502'), { list: [] }, new Error('timeout')]
    const { store } = setup(() => replies.shift())
    await store[refresh]()
    expect(store[read]).toEqual({ known: false, failed: true, reading: false })
    await store[refresh]()
    expect(store[read]).toEqual({ known: true, failed: false, reading: false })
    await store[refresh]()
    expect(store[read]).toEqual({ known: true, failed: true, reading: false })
  })
})

describe('event-square cameras', () => {
  const plazas = {
    list: [
      { plazaId: 3, publisherName: '发布者甲', eventName: '杯赛' },
      { plazaId: 0, publisherName: '跳过' },
      { plazaId: 4, publisherName: '', eventName: '联赛' },
      { plazaId: 5 },
    ],
  }

  it('loads each event in turn and names groups and cameras', async () => {
    let inFlight = 0
    let maxInFlight = 0
    const { fake, store } = setup((request) => {
      if (request.path === '/user/plaza/relay/subscribe-list') return plazas
      inFlight += 1
      maxInFlight = Math.max(maxInFlight, inFlight)
      const plazaId = (request.options?.params as { plazaId: number }).plazaId
      return new Promise((resolve) => setTimeout(() => {
        inFlight -= 1
        resolve({ cameras: plazaId === 3 ? [{ cameraId: 31, name: '', living: true }, { cameraId: 32, name: '球门', nickname: '小王' }] : [] })
      }, 1))
    })
    await store.refreshPlazaCameras()
    expect(maxInFlight).toBe(1)
    expect(fake.sent.map((r) => r.options?.params)).toEqual([{ page: 1, size: 100 }, { plazaId: 3 }, { plazaId: 4 }, { plazaId: 5 }])
    expect(store.plazaGroups).toEqual([
      { plazaId: 3, name: '发布者甲', cameras: [{ cameraId: 31, name: '机位31', nickname: '', living: true }, { cameraId: 32, name: '球门', nickname: '小王', living: false }] },
      { plazaId: 4, name: '联赛', cameras: [] },
      { plazaId: 5, name: '广场赛事', cameras: [] },
    ])
    expect(store.marketCameras).toEqual([
      { id: 'plaza:31', name: '机位31（直播中）', user_id: 0, user: { nickname: '发布者甲', uid: '' }, position: 'market' },
      { id: 'plaza:32', name: '球门', user_id: 0, user: { nickname: '发布者甲', uid: '' }, position: 'market' },
    ])
    expect(store.cameras).toEqual([])
  })

  it.each([
    ['the event list', () => new Error('down')],
    ["one event's cameras", (request: { path: string }) => (request.path === '/user/plaza/relay/subscribe-list' ? plazas : new Error('HTTP 502'))],
  ])('%s that could not be read keeps the old groups and says so, never "no cameras"', async (_case, answer) => {
    const { store } = setup(answer)
    const old = [{ plazaId: 3, name: 'old', cameras: [{ cameraId: 31, name: '机位31', nickname: '', living: false }] }]
    store.plazaGroups = old
    await store.refreshPlazaCameras()
    expect(store.plazaGroups).toEqual(old)
    expect(store.plazaRead.failed).toBe(true)
    expect(toasts.errors).toEqual(['获取广场赛事列表失败'])
  })
})

describe('an expired sign-in', () => {
  // The real client: every call meets a 401 and the refresh is refused, so the sign-in is lost.
  function expiredCloud(status: number) {
    const clientToasts: string[] = []
    const reply = (code: number, http = 200) => ({ status: http, url: API, headers: {}, body: utf8Encode(JSON.stringify({ code, msg: '' })) })
    const api = createCloudApi({
      transport: {
        send: async (request) => (request.url.includes('/user/auth/refresh') ? reply(1005) : reply(401, status)),
        cancel: () => undefined,
      },
      toast: (text) => clientToasts.push(text),
    })
    api.installHooks({ getToken: () => 'T1', getRefreshToken: () => 'R1', updateTokens: () => undefined, logout: () => undefined, syncAccountInfo: async () => undefined })
    return { api, clientToasts }
  }

  it.each([
    ['HTTP 401', 401, (s: ReturnType<typeof useCameraPositionStore>) => s.refreshRemoteCameras()],
    ['code 401', 200, (s: ReturnType<typeof useCameraPositionStore>) => s.refreshRemoteCameras()],
    ['HTTP 401, event-square list', 401, (s: ReturnType<typeof useCameraPositionStore>) => s.refreshPlazaCameras()],
    ['code 401, event-square list', 200, (s: ReturnType<typeof useCameraPositionStore>) => s.refreshPlazaCameras()],
  ])('shows only the sign-in message (%s)', async (_name, status, refresh) => {
    configureCloud({ apiOrigin: API, storageOrigin: 'http://files.test' })
    const { api, clientToasts } = expiredCloud(status)
    bindCloudClient(api)
    setActivePinia(createPinia())
    await refresh(useCameraPositionStore())
    expect(clientToasts).toEqual(['登录过期，请重新登录'])
    expect(toasts.errors).toEqual([])
  })
})

describe('loading across both loads', () => {
  it('stays loading until the slower load has ended', async () => {
    const pending: Array<(value: unknown) => void> = []
    const { store } = setup(() => new Promise((resolve) => pending.push(resolve)))
    const remote = store.refreshRemoteCameras()
    const plaza = store.refreshPlazaCameras()
    expect(store.isLoading).toBe(true)
    pending[0]({ list: [] })
    await remote
    expect(store.isLoading).toBe(true)
    pending[1]({ list: [] })
    await plaza
    expect(store.isLoading).toBe(false)
  })
})

describe('relay calls', () => {
  it.each<[string, (store: ReturnType<typeof useCameraPositionStore>) => Promise<unknown>, object]>([
    ['start without a match', (s) => s.startRelay(3, 31), { method: 'POST', path: '/user/plaza/relay/start', body: { plazaId: 3, cameraId: 31, matchId: 0 } }],
    ['start with a match', (s) => s.startRelay(3, 31, 9), { body: { plazaId: 3, cameraId: 31, matchId: 9 } }],
    ['end one camera', (s) => s.endRelayCamera(77, 31, 125.8, 2500), { method: 'POST', path: '/user/plaza/relay/record/77/camera-end', body: { cameraId: 31, durationSec: 125, bitrateKbps: 2500 } }],
    ['end the relay', (s) => s.endRelay(77), { method: 'POST', path: '/user/plaza/relay/record/77/end', body: {} }],
  ])('%s', async (_name, call, expected) => {
    const { fake, store } = setup(() => ({}))
    await call(store)
    expect(fake.sent).toHaveLength(1)
    expect(fake.sent[0]).toMatchObject(expected)
    expect(fake.sent[0].options?.showErrorMessage).not.toBe(false)
  })

  it('a record id that is not a positive integer sends nothing', async () => {
    const { fake, store } = setup(() => ({}))
    await expect(store.endRelay(Number('x'))).rejects.toThrow()
    await expect(store.endRelayCamera(-1, 1, 1, 1)).rejects.toThrow()
    expect(fake.sent).toEqual([])
  })
})
