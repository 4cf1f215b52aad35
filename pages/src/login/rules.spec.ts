import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cooldownStorageKey, createCooldown, storedRemaining } from './cooldown'
import { createQrPoller, type QrApi } from './qr-poller'
import {
  isValidMobile,
  isValidPassword,
  isValidSmsCode,
  fitMobile,
  mobileMaxLength,
  normalizeMobile,
  readQrStatus,
  scanLoginUrl,
  toSignedInAccount,
} from './rules'
import { deferred } from '@/shell/deferred'

describe('field rules', () => {
  it.each([
    ['13800138000', true, '13800138000'],
    ['+8613800138000', true, '13800138000'],
    ['008613800138000', true, '13800138000'],
    [' 13800138000 ', true, '13800138000'],
    ['19812345678', true, '19812345678'],
    ['92812345678', true, '92812345678'],
    ['12800138000', false, '12800138000'],
    ['1380013800', false, '1380013800'],
    ['+85213800138000', false, '+85213800138000'],
    ['86 13800138000', false, '86 13800138000'],
    ['', false, ''],
  ])('mobile %j valid %s, sent as %j', (mobile, valid, sent) => {
    expect(isValidMobile(mobile)).toBe(valid)
    expect(normalizeMobile(mobile)).toBe(sent)
  })

  it.each([
    ['1380013', 11],
    ['+86138', 14],
    ['0086138', 15],
  ])('the mobile field %j holds %i characters', (value, max) => {
    expect(mobileMaxLength(value)).toBe(max)
  })

  it.each([
    ['+8613800138000', '+8613800138000'],
    ['008613800138000', '008613800138000'],
    ['13800138000', '13800138000'],
    ['1380013800099', '13800138000'],
    ['+86138001380009', '+8613800138000'],
  ])('a pasted %j is kept as %j', (pasted, kept) => {
    expect(fitMobile(pasted)).toBe(kept)
  })

  it.each([
    ['246810', true],
    ['24681', false],
    ['2468101', false],
    ['24681a', false],
    ['', false],
  ])('code %j valid %s', (code, valid) => {
    expect(isValidSmsCode(code)).toBe(valid)
  })

  it.each([
    ['12345', false],
    ['123456', true],
    ['x'.repeat(32), true],
    ['x'.repeat(33), false],
  ])('password %j valid %s', (password, valid) => {
    expect(isValidPassword(password)).toBe(valid)
  })
})

describe('sign-in replies', () => {
  it.each([
    [{ status: 'confirmed', token: 't', refreshToken: 'r', user: { id: 1 } }, 'confirmed'],
    [{ status: 'confirmed' }, 'expired'],
    [{ status: 'confirmed', token: '' }, 'expired'],
    [{ status: 'pending' }, 'active'],
    [{ status: 'scanned' }, 'scanned'],
    [{ status: 'expired' }, 'expired'],
    [{}, 'expired'],
    [null, 'expired'],
  ])('QR status %j reads %s', (reply, outcome) => {
    const verdict = readQrStatus(reply)
    expect(verdict.kind === 'confirmed' ? 'confirmed' : verdict.state).toBe(outcome)
  })

  it('builds the account with no anchor', () => {
    expect(toSignedInAccount({ token: 't', refreshToken: 'r', user: { id: 5, nickname: 'n' } })).toMatchObject({
      token: 't',
      refreshToken: 'r',
      user: { id: 5, nickname: 'n' },
      anchor: null,
    })
  })

  it('encodes the token in the scan address', () => {
    expect(scanLoginUrl('http://127.0.0.1:9/', 'a&b#c')).toBe('http://127.0.0.1:9/scan-login?qrToken=a%26b%23c')
  })
})

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial))
  return {
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => void data.set(key, value),
    removeItem: (key: string) => void data.delete(key),
    data,
  }
}

describe('SMS cooldown', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    vi.setSystemTime(new Date('2026-05-20T02:00:00.400Z'))
  })
  afterEach(() => vi.useRealTimers())

  const now = () => Math.floor(Date.now() / 1000)

  it('a reload 20 seconds after sending resumes with 40 left, counting down', () => {
    const storage = memoryStorage({ [cooldownStorageKey]: String(now() + 40) })
    const seen: number[] = []
    const cooldown = createCooldown(storage, (left) => seen.push(left))
    cooldown.resume()
    vi.advanceTimersByTime(2000)
    expect(seen).toEqual([40, 39, 38])
  })

  it.each([
    ['in the past', () => String(now() - 5)],
    ['now', () => String(now())],
    ['unreadable', () => 'soon'],
  ])('a stored end %s is removed at start and leaves the button enabled', (_name, stored) => {
    const storage = memoryStorage({ [cooldownStorageKey]: stored() })
    const onChange = vi.fn()
    createCooldown(storage, onChange).resume()
    expect(storage.data.has(cooldownStorageKey)).toBe(false)
    expect(onChange).not.toHaveBeenCalled()
  })

  it('stores the end, counts to 0 and removes its own key', () => {
    const storage = memoryStorage()
    const seen: number[] = []
    const cooldown = createCooldown(storage, (left) => seen.push(left))
    cooldown.start(3)
    expect(storage.data.get(cooldownStorageKey)).toBe(String(now() + 3))
    vi.advanceTimersByTime(3000)
    expect(seen).toEqual([3, 2, 1, 0])
    expect(storage.data.has(cooldownStorageKey)).toBe(false)
  })

  it('at 0 leaves a newer countdown of another window in storage', () => {
    const storage = memoryStorage()
    const cooldown = createCooldown(storage, () => {})
    cooldown.start(2)
    storage.setItem(cooldownStorageKey, String(now() + 60))
    vi.advanceTimersByTime(2000)
    expect(storage.data.get(cooldownStorageKey)).toBe(String(now() + 58))
    expect(storedRemaining(storage)).toBe(58)
  })
})

describe('QR polling', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  function setup(statusReplies: Array<() => Promise<unknown>>, tokens = ['q1', 'q2']) {
    let created = 0
    let polled = 0
    const api: QrApi = {
      create: vi.fn(async () => ({ qrToken: tokens[created++] })),
      status: vi.fn(() => (statusReplies[polled++] ?? (() => Promise.resolve({ status: 'pending' })))()),
    }
    const states: string[] = []
    const confirmed = vi.fn()
    const poller = createQrPoller(api, (state) => states.push(state), confirmed, 3000)
    return { api, states, confirmed, poller }
  }

  it('goes active, scanned, then confirms once and stops', async () => {
    const { api, states, confirmed, poller } = setup([
      async () => ({ status: 'pending' }),
      async () => ({ status: 'scanned' }),
      async () => ({ status: 'confirmed', token: 't', user: { id: 1 } }),
    ])
    await poller.start()
    await vi.advanceTimersByTimeAsync(9000)
    expect(states).toEqual(['loading', 'active', 'active', 'scanned'])
    expect(confirmed).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(9000)
    expect(api.status).toHaveBeenCalledTimes(3)
  })

  it('never sends a poll while one is still unanswered', async () => {
    const slow = deferred<unknown>()
    const { api, poller } = setup([() => slow.promise])
    await poller.start()
    await vi.advanceTimersByTimeAsync(3000)
    await vi.advanceTimersByTimeAsync(20000)
    expect(api.status).toHaveBeenCalledTimes(1)
    slow.resolve({ status: 'pending' })
    await vi.advanceTimersByTimeAsync(3000)
    expect(api.status).toHaveBeenCalledTimes(2)
  })

  it('drops a reply for a code that was replaced', async () => {
    const slow = deferred<unknown>()
    const { states, confirmed, poller } = setup([() => slow.promise])
    await poller.start()
    await vi.advanceTimersByTimeAsync(3000)
    await poller.start()
    slow.resolve({ status: 'confirmed', token: 'old' })
    await vi.advanceTimersByTimeAsync(0)
    expect(confirmed).not.toHaveBeenCalled()
    expect(poller.token()).toBe('q2')
    expect(states.slice(-2)).toEqual(['loading', 'active'])
  })

  it('drops a reply that arrives after the page is left', async () => {
    const slow = deferred<unknown>()
    const { api, confirmed, poller } = setup([() => slow.promise])
    await poller.start()
    await vi.advanceTimersByTimeAsync(3000)
    poller.stop()
    slow.resolve({ status: 'confirmed', token: 't' })
    await vi.advanceTimersByTimeAsync(10000)
    expect(confirmed).not.toHaveBeenCalled()
    expect(api.status).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['a confirmation without a token', async () => ({ status: 'confirmed' })],
    ['an unknown status', async () => ({ status: 'gone' })],
  ])('%s expires the code and stops', async (_name, reply) => {
    const { api, states, poller } = setup([reply])
    await poller.start()
    await vi.advanceTimersByTimeAsync(12000)
    expect(states[states.length - 1]).toBe('expired')
    expect(api.status).toHaveBeenCalledTimes(1)
  })

  it('a failed poll changes nothing and polling goes on', async () => {
    const { api, states, poller } = setup([() => Promise.reject(new Error('offline'))])
    await poller.start()
    await vi.advanceTimersByTimeAsync(6000)
    expect(api.status).toHaveBeenCalledTimes(2)
    expect(states).toEqual(['loading', 'active', 'active'])
  })

  it.each([
    ['fails', () => Promise.reject(new Error('x'))],
    ['gives no token', () => Promise.resolve({})],
  ])('a code whose creation %s shows expired', async (_name, create) => {
    const states: string[] = []
    const poller = createQrPoller({ create, status: vi.fn() }, (state) => states.push(state), vi.fn())
    await poller.start()
    expect(states).toEqual(['loading', 'expired'])
  })
})
