import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createCheckLoop } from './check-loop'

// A check whose replies the test hands out one by one.
function pendingChecks() {
  const replies: Array<(paid: boolean) => void> = []
  const check = vi.fn(() => new Promise<boolean>((resolve) => replies.push(resolve)))
  return { check, replies }
}

describe('order check loop', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('runs ten unpaid checks 3 s apart and times out at 30 s', async () => {
    const onPaid = vi.fn()
    const check = vi.fn(async () => false)
    const loop = createCheckLoop({ check, onPaid })
    loop.start()
    await vi.advanceTimersByTimeAsync(29_999)
    expect(check).toHaveBeenCalledTimes(9)
    expect(loop.state).toMatchObject({ polling: true, left: 1, timedOut: false })
    await vi.advanceTimersByTimeAsync(1)
    expect(check).toHaveBeenCalledTimes(10)
    expect(loop.state).toMatchObject({ polling: false, left: 0, timedOut: true })
    await vi.advanceTimersByTimeAsync(30_000)
    expect(check).toHaveBeenCalledTimes(10)
    expect(onPaid).not.toHaveBeenCalled()
  })

  it('counts failed checks as unpaid', async () => {
    const check = vi.fn(async () => {
      throw new Error('offline')
    })
    const loop = createCheckLoop({ check, onPaid: vi.fn() })
    loop.start()
    await vi.advanceTimersByTimeAsync(6000)
    expect(loop.state.left).toBe(8)
  })

  it('never has two checks out: ticks during a slow reply are skipped', async () => {
    const { check, replies } = pendingChecks()
    const loop = createCheckLoop({ check, onPaid: vi.fn() })
    loop.start()
    await vi.advanceTimersByTimeAsync(12_000)
    expect(check).toHaveBeenCalledTimes(1)
    loop.focusCheck()
    expect(check).toHaveBeenCalledTimes(1)
    replies[0](false)
    await vi.advanceTimersByTimeAsync(0)
    expect(loop.state.left).toBe(9)
    await vi.advanceTimersByTimeAsync(3000)
    expect(check).toHaveBeenCalledTimes(2)
  })

  it('focus checks run at once, count, and end the series sooner', async () => {
    const check = vi.fn(async () => false)
    const loop = createCheckLoop({ check, onPaid: vi.fn() })
    loop.focusCheck() // not polling: nothing is sent
    expect(check).not.toHaveBeenCalled()
    loop.start()
    for (let i = 0; i < 4; i++) {
      loop.focusCheck()
      await vi.advanceTimersByTimeAsync(0)
    }
    expect(loop.state.left).toBe(6)
    await vi.advanceTimersByTimeAsync(18_000)
    expect(loop.state).toMatchObject({ polling: false, timedOut: true, left: 0 })
    expect(check).toHaveBeenCalledTimes(10)
  })

  it('reports paid once, even when a late reply also says paid', async () => {
    const onPaid = vi.fn()
    const { check, replies } = pendingChecks()
    const loop = createCheckLoop({ check, onPaid })
    loop.start()
    await vi.advanceTimersByTimeAsync(3000)
    replies[0](true)
    await vi.advanceTimersByTimeAsync(0)
    expect(onPaid).toHaveBeenCalledTimes(1)
    expect(loop.state.polling).toBe(false)
    await vi.advanceTimersByTimeAsync(30_000)
    expect(check).toHaveBeenCalledTimes(1)
    expect(onPaid).toHaveBeenCalledTimes(1)
  })

  it('drops the reply of a series that was stopped or replaced', async () => {
    const onPaid = vi.fn()
    const { check, replies } = pendingChecks()
    const loop = createCheckLoop({ check, onPaid })
    loop.start()
    await vi.advanceTimersByTimeAsync(3000)
    loop.start() // "刷新二维码": a new series
    replies[0](true)
    await vi.advanceTimersByTimeAsync(0)
    expect(onPaid).not.toHaveBeenCalled()
    expect(loop.state).toMatchObject({ polling: true, left: 10 })
    await vi.advanceTimersByTimeAsync(3000)
    loop.stop()
    replies[1](true)
    await vi.advanceTimersByTimeAsync(0)
    expect(onPaid).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(30_000)
    expect(check).toHaveBeenCalledTimes(2)
  })
})
