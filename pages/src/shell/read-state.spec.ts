import { describe, expect, it } from 'vitest'
import { createReadTracker, readView, unreadStatus, type ReadStatus } from './read-state'

const deferred = <T>() => {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((ok, no) => ((resolve = ok), (reject = no)))
  return { promise, resolve, reject }
}

describe('what a read has come to', () => {
  it('goes from not answered, to failed (the value kept), to answered on a retry', async () => {
    const read = createReadTracker()
    let shown = ['旧']
    const failures: unknown[] = []
    expect(read.status).toEqual({ known: false, failed: false, reading: false })
    const first = deferred<string[]>()
    const running = read.run(() => first.promise, (list) => (shown = list), (error) => failures.push(error))
    expect(read.status.reading).toBe(true)
    first.reject(new Error('HTTP 502'))
    expect(await running).toBe('failed')
    expect(read.status).toEqual({ known: false, failed: true, reading: false })
    expect(shown).toEqual(['旧'])
    expect(failures).toHaveLength(1)
    expect(await read.run(async () => [], (list) => (shown = list))).toBe('applied')
    expect(read.status).toEqual({ known: true, failed: false, reading: false })
    expect(shown).toEqual([])
    // A failure after an answer keeps the answer and says it is not brought up to date.
    expect(await read.run(() => Promise.reject(new Error('timeout')), (list) => (shown = list))).toBe('failed')
    expect(read.status).toEqual({ known: true, failed: true, reading: false })
  })

  it('applies only the newest read: an older reply or failure that comes late changes nothing', async () => {
    const read = createReadTracker()
    const older = deferred<string>()
    const newer = deferred<string>()
    let shown = ''
    const first = read.run(() => older.promise, (value) => (shown = value))
    const second = read.run(() => newer.promise, (value) => (shown = value))
    newer.resolve('新')
    expect(await second).toBe('applied')
    older.reject(new Error('late'))
    expect(await first).toBe('overtaken')
    expect([shown, read.status.failed, read.status.reading]).toEqual(['新', false, false])
    // The late reply of a read overtaken while it ran neither ends the newer one's reading state.
    const slow = deferred<string>()
    const slowRun = read.run(() => slow.promise, (value) => (shown = value))
    const third = deferred<string>()
    const thirdRun = read.run(() => third.promise, (value) => (shown = value))
    slow.resolve('旧')
    expect(await slowRun).toBe('overtaken')
    expect([shown, read.status.reading]).toEqual(['新', true])
    third.resolve('最新')
    await thirdRun
    expect(shown).toBe('最新')
  })

  it('forgets what it knew, and drops the read under way', async () => {
    const read = createReadTracker()
    await read.run(async () => 1, () => undefined)
    const pending = deferred<number>()
    let applied = false
    const running = read.run(() => pending.promise, () => (applied = true))
    read.forget()
    pending.resolve(2)
    expect(await running).toBe('overtaken')
    expect([applied, read.status]).toEqual([false, { known: false, failed: false, reading: false }])
  })

  const status = (known: boolean, failed: boolean): ReadStatus => ({ ...unreadStatus(), known, failed })
  it.each([
    ['not answered yet', status(false, false), 0, { waiting: true, empty: false, notRead: false }],
    ['never answered, failed: no "none" text', status(false, true), 0, { waiting: false, empty: false, notRead: true }],
    ['answered: none', status(true, false), 0, { waiting: false, empty: true, notRead: false }],
    ['answered: some', status(true, false), 3, { waiting: false, empty: false, notRead: false }],
    ['answered none, then failed: not told as none', status(true, true), 0, { waiting: false, empty: false, notRead: true }],
    ['answered some, then failed: kept, told as not read', status(true, true), 3, { waiting: false, empty: false, notRead: true }],
  ])('a list %s', (_name, given, count, view) => {
    expect(readView(given, count)).toEqual(view)
  })
})
