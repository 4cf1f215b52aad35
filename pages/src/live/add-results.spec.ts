import { afterEach, describe, expect, it, vi } from 'vitest'
import { createAddResults, type AddResult } from './add-results'

afterEach(() => {
  vi.useRealTimers()
})

describe('matching console results to adds', () => {
  it.each([
    { name: 'registered first', early: false, wait: 0, matched: true },
    { name: 'result first, registered soon after', early: true, wait: 4000, matched: true },
    { name: 'result first, registered too late', early: true, wait: 5001, matched: false },
  ])('$name', ({ early, wait, matched }) => {
    vi.useFakeTimers()
    const results = createAddResults(5000)
    const seen: AddResult[] = []
    const payload = { type: 'result', id: 3, ok: true, data: { source_id: 8 }, error: null }
    if (!early) results.register(3, 'srt', (result) => seen.push(result))
    results.take(payload)
    vi.advanceTimersByTime(wait)
    if (early) results.register(3, 'srt', (result) => seen.push(result))
    expect(seen).toEqual(matched ? [{ ok: true, data: { source_id: 8 } }] : [])
    expect(results.pendingCount()).toBe(matched ? 0 : 1)
  })

  it('reads a result loosely and ignores what is not one', () => {
    const results = createAddResults()
    const seen: AddResult[] = []
    results.register(4, 'output', (result) => seen.push(result))
    for (const payload of [null, 'x', { id: '4', ok: true }, { id: 4.5 }]) results.take(payload)
    results.take({ id: 4, ok: 'yes', data: [1], error: 'bad' })
    expect(seen).toEqual([{ ok: false, data: {}, error: 'bad' }])
  })

  it('fails every pending add of every kind at once, and one handler throwing stops none of the rest', () => {
    const results = createAddResults()
    const seen: string[] = []
    results.register(1, 'output', () => {
      throw new Error('boom')
    })
    results.register(2, 'webrtc', (result) => seen.push(`webrtc ${result.ok}`))
    results.register(3, 'stream', (result) => seen.push(`stream ${result.ok}`))
    expect(results.pendingCount('webrtc')).toBe(1)
    results.failAll()
    expect(seen).toEqual(['webrtc false', 'stream false'])
    expect(results.pendingCount()).toBe(0)
  })
})
