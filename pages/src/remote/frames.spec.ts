import { describe, expect, it } from 'vitest'
import { createLatestOnly } from './frames'

describe('createLatestOnly', () => {
  it('keeps one job running and only the newest waiting', async () => {
    const started: number[] = []
    const finish: Array<() => void> = []
    const push = createLatestOnly((n: number) => {
      started.push(n)
      return new Promise<void>((resolve) => finish.push(resolve))
    })
    push(1)
    push(2)
    push(3)
    expect(started).toEqual([1])
    finish[0]()
    await new Promise((r) => setTimeout(r, 0))
    expect(started).toEqual([1, 3])
    finish[1]()
    await new Promise((r) => setTimeout(r, 0))
    push(4)
    expect(started).toEqual([1, 3, 4])
  })

  it('goes on after a job that fails', async () => {
    const done: number[] = []
    const push = createLatestOnly(async (n: number) => {
      if (n === 1) throw new Error('bad frame')
      done.push(n)
    })
    push(1)
    push(2)
    await new Promise((r) => setTimeout(r, 0))
    expect(done).toEqual([2])
  })
})
