import { describe, expect, it } from 'vitest'
import { formatFollowers, formatYuan } from './formats'

describe('follower counts', () => {
  it.each([
    [12345, '1.2万', '12.3k'],
    [10000, '1万', '10k'],
    [15000, '1.5万', '15k'],
    [9999, '9999', '9999'],
    [0, '0', '0'],
    [-3, '0', '0'],
    [undefined, '0', '0'],
    ['abc', '0', '0'],
    [999999, '100万', '1000k'],
  ])('%s reads %s (English %s)', (count, chinese, english) => {
    expect(formatFollowers(count)).toBe(chinese)
    expect(formatFollowers(count, true)).toBe(english)
  })
})

describe('yuan', () => {
  it.each([
    [99, '99'],
    [12.5, '12.5'],
    [12.05, '12.05'],
    [0.1 + 0.2, '0.3'],
    [19.999, '20'],
    [0, '0'],
    ['29.90', '29.9'],
    [Number.NaN, '0'],
  ])('%s reads %s', (value, text) => {
    expect(formatYuan(value)).toBe(text)
  })
})
