import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createLiveDirector } from './director'
import { createFakeWorld, FakeFailure, type FakeWorld } from './test-fakes'

function beats(world: FakeWorld): number {
  return world.restCalls.filter((call) => call.path === '/user/creator/liveheartbeat').length
}

async function startWithInterval(world: FakeWorld, interval: unknown) {
  world.routes.set('POST /user/creator/checkliveauth', () => ({ seat_id: 's-7', heartbeat_interval: interval }))
  const director = createLiveDirector(world.deps)
  await director.open()
  return director
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('the seat heartbeat', () => {
  it('beats one interval after the start and one interval after each reply', async () => {
    const world = createFakeWorld()
    let answer: (value: unknown) => void = () => undefined
    world.routes.set('POST /user/creator/liveheartbeat', () => new Promise((resolve) => (answer = resolve)))
    await startWithInterval(world, 10)
    await vi.advanceTimersByTimeAsync(9_999)
    expect(beats(world)).toBe(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(beats(world)).toBe(1)
    // A slow reply delays the next beat rather than stacking beats.
    await vi.advanceTimersByTimeAsync(30_000)
    expect(beats(world)).toBe(1)
    answer({ alive: true })
    await vi.advanceTimersByTimeAsync(10_000)
    expect(beats(world)).toBe(2)
    expect(world.restCalls.find((c) => c.path === '/user/creator/liveheartbeat')?.body).toEqual({ seat_id: 's-7' })
  })

  it.each([0, -5, 'x', null])('interval %s beats never, and the console leaving still releases the seat', async (interval) => {
    const world = createFakeWorld()
    await startWithInterval(world, interval)
    await vi.advanceTimersByTimeAsync(600_000)
    expect(beats(world)).toBe(0)
    world.fire('director:exited')
    await vi.advanceTimersByTimeAsync(0)
    expect(world.restCalls.filter((c) => c.path === '/user/creator/liverelease').map((c) => c.body)).toEqual([{ seat_id: 's-7' }])
  })

  it.each([
    { reply: () => ({ alive: true }), lost: false },
    { reply: () => ({}), lost: false },
    { reply: () => ({ alive: 0 }), lost: false },
    { reply: () => Promise.reject(new FakeFailure(500, 'down')), lost: false },
    { reply: () => ({ alive: false }), lost: true },
  ])('only alive === false loses the seat ($reply)', async ({ reply, lost }) => {
    const world = createFakeWorld()
    world.routes.set('POST /user/creator/liveheartbeat', reply)
    await startWithInterval(world, 5)
    await vi.advanceTimersByTimeAsync(5_000)
    expect(world.alerts.length).toBe(lost ? 1 : 0)
    await vi.advanceTimersByTimeAsync(20_000)
    expect(beats(world)).toBe(lost ? 1 : 5)
  })

  it('stops the console once, shows the alert and forgets the lost seat without releasing it', async () => {
    const world = createFakeWorld()
    world.routes.set('POST /user/creator/liveheartbeat', () => ({ alive: false }))
    await startWithInterval(world, 5)
    await vi.advanceTimersByTimeAsync(60_000)
    expect(world.invoked.filter((c) => c.command === 'director_stop')).toHaveLength(1)
    expect(world.alerts).toEqual([
      { title: '直播已中断', body: '本账号的直播已在其他直播界面继续，当前导播台将退出。', confirmText: '知道了' },
    ])
    world.fire('director:exited')
    await vi.advanceTimersByTimeAsync(0)
    expect(world.restCalls.filter((c) => c.path === '/user/creator/liverelease')).toEqual([])
  })

  it('a new start replaces the old heartbeat', async () => {
    const world = createFakeWorld()
    const director = await startWithInterval(world, 10)
    world.routes.set('POST /user/creator/checkliveauth', () => ({ seat_id: 's-8', heartbeat_interval: 10 }))
    await director.open()
    await vi.advanceTimersByTimeAsync(10_000)
    const seats = world.restCalls.filter((c) => c.path === '/user/creator/liveheartbeat').map((c) => c.body)
    expect(seats).toEqual([{ seat_id: 's-8' }])
  })
})
