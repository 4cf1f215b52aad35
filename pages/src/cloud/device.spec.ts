import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { forgetCachedDeviceId, getDeviceId } from './device'

beforeEach(() => {
  localStorage.clear()
  forgetCachedDeviceId()
})
afterEach(() => vi.restoreAllMocks())

describe('getDeviceId', () => {
  it('makes a version 4 UUID once and keeps it in page storage', () => {
    const id = getDeviceId()
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    expect(localStorage.getItem('velko_device_id')).toBe(id)
    forgetCachedDeviceId()
    expect(getDeviceId()).toBe(id)
  })

  it('reads the id another window stored', () => {
    localStorage.setItem('velko_device_id', 'kept-id')
    expect(getDeviceId()).toBe('kept-id')
  })

  it('without page storage makes a memory-only id of the fallback form', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied')
    })
    const id = getDeviceId()
    expect(id).toMatch(/^d-[0-9a-z]+-[0-9a-z]{8}$/)
    expect(getDeviceId()).toBe(id)
  })
})
