import { describe, expect, it } from 'vitest'
import { createSourcesWorld } from './sources-fixture'
import { FakeFailure } from './test-fakes'
import type { JsonRecord } from './types'

const fail = () => {
  throw new FakeFailure(500, 'down')
}

describe('lists the console asks for', () => {
  it('sends the remote hosts, reading each field strictly', async () => {
    const world = await createSourcesWorld()
    world.routes.set('GET /user/live/remote/host/list', () => ({
      list: [
        { user_id: '2001', nickname: '导播机', is_self: true, online: 1 },
        { user_id: 2002, is_self: 'yes', online: true },
      ],
    }))
    await world.context.sources.sendHostList()
    expect(world.actions).toEqual([
      {
        cmd: 'live_remote_host_list',
        hosts: [
          { user_id: 2001, nickname: '导播机', is_self: true, online: false },
          { user_id: 2002, nickname: '', is_self: false, online: true },
        ],
      },
    ])
  })

  it('sends no host list when the cloud fails', async () => {
    const world = await createSourcesWorld()
    world.routes.set('GET /user/live/remote/host/list', fail)
    await world.context.sources.sendHostList()
    expect(world.actions).toEqual([])
  })

  it('lists remote cameras from the refreshed store, marking the user own ones', async () => {
    const world = await createSourcesWorld()
    world.remoteCameras = [
      { id: 11, name: '主机位', user_id: 2001, user: { nickname: '小李' } },
      { id: 12, name: '', user_id: 1001, user: { nickname: '我' } },
      { id: 13, name: ' 我的远控机位 ', user_id: 2003, user: null },
      { id: 14, name: '', user: null },
    ]
    await world.event('remote_camera_list_request')
    expect(world.cameraRefreshes).toEqual(['remote'])
    expect(world.actions).toEqual([
      {
        cmd: 'remote_camera_list',
        cameras: [
          { id: 2001, name: '主机位', is_mine: false },
          { id: 1001, name: '我', is_mine: true },
          { id: 2003, name: ' 我的远控机位 ', is_mine: true },
          { id: 14, name: '14', is_mine: false },
        ],
      },
    ])
  })

  it.each([
    ['remote_camera_list_request', 'remote_camera_list'],
    ['market_camera_list_request', 'market_camera_list'],
  ])('%s sends the last list the store was told, and nothing while no read has answered', async (request, cmd) => {
    const world = await createSourcesWorld()
    world.remoteKnown = false
    world.plazaKnown = false
    await world.event(request)
    expect(world.actions).toEqual([])
    // A later read failed: the store keeps what it was told last, and that is what the console gets.
    world.remoteKnown = true
    world.plazaKnown = true
    world.remoteCameras = [{ id: 11, name: '主机位', user_id: 2001, user: null }]
    world.plazaGroups = [{ plazaId: 31, name: '城市联赛', cameras: [] }]
    await world.event(request)
    expect(world.actions.map((action) => [action.cmd, ((action.cameras ?? action.plazas) as unknown[]).length])).toEqual([[cmd, 1]])
  })

  it('lists plaza cameras by event', async () => {
    const world = await createSourcesWorld()
    world.plazaGroups = [{ plazaId: 31, name: '城市联赛', cameras: [{ cameraId: 3101, name: '主机位', living: true }] }]
    await world.event('market_camera_list_request')
    expect(world.cameraRefreshes).toEqual(['plaza'])
    expect(world.actions).toEqual([
      { cmd: 'market_camera_list', plazas: [{ plaza_id: 31, name: '城市联赛', cameras: [{ camera_id: 3101, name: '主机位', living: true }] }] },
    ])
  })
})

describe('plaza events and mounted cameras', () => {
  const event = (id: unknown, name: string): JsonRecord => ({ id, eventName: name, cameraCount: 2, living: 1 })

  it.each([
    {
      name: 'both scopes, mine first, the first of each id, zero and non-numeric ids dropped',
      mine: () => ({ list: [event(1, 'a'), event(0, 'zero'), event('x', 'bad')] }),
      assist: () => ({ list: [event(1, 'dup'), event('2', 'b')] }),
      ids: [1, 2],
      toast: [],
    },
    { name: 'one scope failing counts as none', mine: fail, assist: () => ({ list: [event(2, 'b')] }), ids: [2], toast: [] },
    {
      name: 'both failing warns and sends no list, which the console would show as none',
      mine: fail,
      assist: fail,
      ids: undefined,
      toast: ['获取可挂载的广场赛事失败，请检查网络或登录状态'],
    },
  ])('$name', async ({ mine, assist, ids, toast }) => {
    const world = await createSourcesWorld()
    world.routes.set('GET /user/plaza/mount/events', (_body, call) => (call.options?.params?.scope === 'mine' ? mine() : assist()))
    await world.event('live_mount_event_request')
    const sent = world.actions[0]
    expect(sent?.cmd).toBe(ids ? 'live_mount_event_list' : undefined)
    expect((sent?.events as JsonRecord[] | undefined)?.map((e) => e.event_id)).toEqual(ids)
    expect(world.toasts.map((t) => t.text)).toEqual(toast)
    expect(world.restCalls.map((call) => call.options?.params)).toEqual([
      { scope: 'mine', keyword: '', page: 1, size: 50 },
      { scope: 'assist', keyword: '', page: 1, size: 50 },
    ])
  })

  it('reads an event with defaults', async () => {
    const world = await createSourcesWorld()
    world.routes.set('GET /user/plaza/mount/events', () => ({ list: [{ id: 5 }] }))
    await world.event('live_mount_event_request')
    expect(world.actions[0].events).toEqual([
      { event_id: 5, event_name: '', sport_name: '', publisher_name: '', camera_count: 0, living: false },
    ])
  })

  it('sends the mounted cameras of a plaza, or only a warning when they cannot be read', async () => {
    const world = await createSourcesWorld()
    world.routes.set('GET /user/plaza/mount/cameras', (_body, call) => {
      if (call.options?.params?.plazaId === 32) fail()
      return { list: [{ id: 3101, name: '主机位', living: true }] }
    })
    await world.event('live_mount_camera_request', { plaza_id: 31 })
    await world.event('live_mount_camera_request', { plaza_id: 32 })
    await world.event('live_mount_camera_request', { plaza_id: -1 })
    expect(world.actions).toEqual([
      { cmd: 'live_mount_camera_list', plaza_id: 31, cameras: [{ camera_id: 3101, name: '主机位', living: true }] },
    ])
    expect(world.toasts.map((t) => t.text)).toEqual(['获取机位列表失败，请稍后重试'])
  })

  it.each([
    { name: 'added', add: () => null, toast: [] },
    { name: 'refused by the cloud', add: fail, toast: ['新增机位失败，请检查机位名称是否重复'] },
    {
      name: 'lost to a server fault',
      add: () => {
        throw Object.assign(new Error('HTTP 502'), { status: 502 })
      },
      toast: ['新增机位未能完成，请稍后重试'],
    },
    {
      name: 'lost to a time-out',
      add: () => {
        throw new Error('timeout of 15000ms exceeded')
      },
      toast: ['新增机位未能完成，请稍后重试'],
    },
  ])('a mounted camera $name is followed by the list either way', async ({ add, toast }) => {
    const world = await createSourcesWorld()
    world.routes.set('POST /user/plaza/mount/cameras', add)
    world.routes.set('GET /user/plaza/mount/cameras', () => ({ list: [] }))
    await world.event('live_mount_camera_add', { plaza_id: 31, name: '  新机位 ' })
    await world.event('live_mount_camera_add', { plaza_id: 31, name: '   ' })
    expect(world.posts('/user/plaza/mount/cameras')).toEqual([{ plazaId: 31, name: '新机位' }])
    expect(world.actions).toEqual([{ cmd: 'live_mount_camera_list', plaza_id: 31, cameras: [] }])
    expect(world.toasts.map((t) => t.text)).toEqual(toast)
  })
})
