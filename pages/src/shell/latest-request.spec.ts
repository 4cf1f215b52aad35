import { describe, expect, it } from 'vitest'
import { createLatestRequest } from './latest-request'

describe('overlapping loads', () => {
  it('applies only the latest request', () => {
    const latest = createLatestRequest()
    const first = latest.begin()
    const second = latest.begin()
    expect(latest.isCurrent(first)).toBe(false)
    expect(latest.isCurrent(second)).toBe(true)
    latest.invalidate()
    expect(latest.isCurrent(second)).toBe(false)
  })
})
