import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const opened = vi.hoisted(() => ({ calls: 0, finish: [] as Array<(value?: unknown) => void> }))

vi.mock('./index', () => ({
  openLiveDirectorWindow: () => {
    opened.calls++
    return new Promise((resolve, reject) => opened.finish.push((error) => (error ? reject(error) : resolve(undefined))))
  },
}))

import { useLiveStore } from './store'

beforeEach(() => {
  setActivePinia(createPinia())
  opened.calls = 0
  opened.finish = []
})

describe('starting live from the hall', () => {
  it('ignores presses while a start runs, and takes one again after it settles', async () => {
    const store = useLiveStore()
    const first = store.startLive()
    const second = store.startLive()
    expect(store.startingLive).toBe(true)
    await second
    await vi.waitFor(() => expect(opened.calls).toBe(1))
    opened.finish[0]()
    await first
    expect(store.startingLive).toBe(false)
    const third = store.startLive()
    await vi.waitFor(() => expect(opened.calls).toBe(2))
    opened.finish[1](new Error('failed'))
    await expect(third).rejects.toThrow('failed')
    expect(store.startingLive).toBe(false)
  })
})
