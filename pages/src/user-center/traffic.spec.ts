import { describe, expect, it } from 'vitest'
import {
  clampChoice,
  emptySummary,
  formatFen,
  formatVolume,
  mergeSummary,
  pricePerGb,
  shownPackages,
  unixDate,
  usedPercent,
} from './traffic'

const GIB = 1024 ** 3

describe('traffic formats', () => {
  it.each([
    [1610612736, '1.5GB'],
    [524288000, '500MB'],
    [GIB, '1GB'],
    [GIB - 1, '1024MB'],
    [1.333 * GIB, '1.33GB'],
    [1.1 * 1024 * 1024, '1.1MB'],
    [0, '0MB'],
    [-5, '0MB'],
    [undefined, '0MB'],
    ['1024', '0MB'],
  ])('volume %j shows %j', (bytes, text) => {
    expect(formatVolume(bytes)).toBe(text)
  })

  it.each([
    [1250, '¥12.5'],
    [1200, '¥12'],
    [1, '¥0.01'],
    [990, '¥9.9'],
    [0, '¥0'],
    [null, '¥0'],
  ])('fen %j shows %j', (fen, text) => {
    expect(formatFen(fen)).toBe(text)
  })

  it.each([
    [990, 10 * GIB, '0.99'],
    [100, 524288000, '2.05'],
    [3000, GIB, '30'],
    [0, GIB, ''],
    [990, 0, ''],
    [-1, GIB, ''],
  ])('price %j for %j bytes is %j', (fen, bytes, text) => {
    expect(pricePerGb(fen, bytes)).toBe(text)
  })

  it.each([
    [100, 40, 60],
    [3, 2, 33],
    [100, 150, 0],
    [100, -50, 100],
    [0, 0, 0],
    [undefined, 5, 0],
  ])('a package of %j with %j left is %j%% used', (total, remain, share) => {
    expect(usedPercent(total, remain)).toBe(share)
  })

  it('writes dates only for expiries above 0, in local time', () => {
    // 2026-01-01 00:30 in Shanghai is still 2025-12-31 in UTC.
    expect(unixDate(1767198600)).toBe('2026-01-01')
    expect(unixDate(0)).toBe('')
    expect(unixDate(-1)).toBe('')
    expect(unixDate('1767198600')).toBe('')
  })
})

describe('the summary', () => {
  it('takes each field only when it has the right type', () => {
    const first = mergeSummary(emptySummary(), {
      packages: [{ id: 1, packageName: 'A', totalBytes: 10, remainBytes: 4, status: 1, expireTime: 0 }, 'junk', null],
      totalRemain: 4,
      usedBytes: '6',
      pushChannelMaxCount: 3,
    })
    expect(first.packages).toHaveLength(1)
    expect(first.totalRemain).toBe(4)
    expect(first.usedBytes).toBe(0)
    expect(first.pushChannelMaxCount).toBe(3)
    const second = mergeSummary(first, { packages: 'none', totalRemain: null, pushChannelMaxCount: 2 })
    expect(second.packages).toHaveLength(1)
    expect(second.totalRemain).toBe(4)
    expect(second.pushChannelMaxCount).toBe(2)
    expect(mergeSummary(second, [1, 2])).toBe(second)
    expect(mergeSummary(second, null)).toBe(second)
  })

  it('lists only usable packages with bytes left', () => {
    const summary = mergeSummary(emptySummary(), {
      packages: [
        { id: 1, status: 1, remainBytes: 5 },
        { id: 2, status: 1, remainBytes: 0 },
        { id: 3, status: 2, remainBytes: 5 },
      ],
    })
    expect(shownPackages(summary).map((p) => p.id)).toEqual([1])
  })

  it.each([
    [{ count: 3, months: 1 }, 3, 12, { count: 3, months: 1 }],
    [{ count: 3, months: 12 }, 2, 6, { count: 2, months: 6 }],
    [{ count: 2, months: 2 }, 0, -1, { count: 1, months: 1 }],
    [{ count: 0, months: -4 }, 5, 5, { count: 1, months: 1 }],
  ])('choice %j with maxima %j and %j becomes %j', (choice, maxCount, maxMonths, expected) => {
    const summary = { ...emptySummary(), pushChannelMaxCount: maxCount, pushChannelMaxMonths: maxMonths }
    expect(clampChoice(choice, summary)).toEqual(expected)
  })
})
