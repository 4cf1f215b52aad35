import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { formatDate } from './format-date'

// 2024-03-05 07:08:09 in Shanghai (the suite runs with TZ=Asia/Shanghai).
const seconds = 1709593689
const millis = seconds * 1000 + 123

describe('formatDate', () => {
  it.each([
    ['10-digit seconds', seconds, undefined, '2024-03-05 07:08:09'],
    ['13-digit milliseconds', millis, undefined, '2024-03-05 07:08:09'],
    ['seconds as digit text', String(seconds), undefined, '2024-03-05 07:08:09'],
    ['milliseconds as digit text', String(millis), undefined, '2024-03-05 07:08:09'],
    ['a date text', '2024-03-05T07:08:09+08:00', undefined, '2024-03-05 07:08:09'],
    ['single letters unpadded', seconds, 'y/m/d h:M:s', '2024/3/5 7:8:9'],
    ['a run longer than the number pads', seconds, 'mmm-ddd', '003-005'],
    ['a run shorter than the number never cuts', seconds, 'y', '2024'],
    ['only the first run of a letter', seconds, 'dd.dd', '05.dd'],
    ['letters are case-sensitive', seconds, 'hh:MM mm', '07:08 03'],
  ])('%s', (_name, time, format, expected) => {
    expect(formatDate(time, format)).toBe(expected)
  })

  it.each([
    ['a word', 'not a date'],
    ['an object', {}],
    ['an infinite number', Number.POSITIVE_INFINITY],
    ['NaN', Number.NaN],
  ])('gives an empty text for %s', (_name, time) => {
    expect(formatDate(time)).toBe('')
  })

  describe('without a time', () => {
    beforeEach(() => {
      vi.useFakeTimers()
      vi.setSystemTime(new Date(millis))
    })
    afterEach(() => vi.useRealTimers())

    it.each([[undefined], [0], [''], [null]])('%j means now', (time) => {
      expect(formatDate(time)).toBe('2024-03-05 07:08:09')
    })
  })
})
