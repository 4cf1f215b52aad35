import { describe, expect, it } from 'vitest'
import { periodLabel, PERIOD_CODES, PERIOD_LABELS } from './periods'

// Written out, not read from the table: a wrong entry in the table must fail here.
const EXPECTED_LABELS: [string, string][] = [
  ['R-0', '热身中'],
  ['Q-1', '第一节'],
  ['Q-2', '第二节'],
  ['Q-3', '第三节'],
  ['Q-4', '第四节'],
  ['OT-1', '加时赛'],
  ['OT-2', '双加时'],
  ['OT-3', '三加时'],
  ['OT-4', '四加时'],
  ['OT-5', '五加时'],
  ['OT-6', '六加时'],
  ['OT-7', '七加时'],
  ['OT-8', '八加时'],
  ['OT-9', '九加时'],
  ['OT-10', '十加时'],
]

describe('period table', () => {
  it.each(EXPECTED_LABELS)('%s reads %s', (code, label) => {
    expect(PERIOD_LABELS[code]).toBe(label)
    expect(periodLabel(code)).toBe(label)
  })

  it('holds exactly these codes, in this order', () => {
    expect(PERIOD_CODES).toEqual(EXPECTED_LABELS.map(([code]) => code))
  })
})

describe('periodLabel', () => {
  it.each([
    ['R-0', 'R-0', '热身中'],
    ['warm-up spellings', 'r0', '热身中'],
    ['热身', '热身', '热身中'],
    ['lower case with spaces', ' q 2 ', '第二节'],
    ['Q with a dash', 'Q-3', '第三节'],
    ['numerals stop at ten', 'Q12', '第12节'],
    ['digits alone', '4', '第四节'],
    ['第n节 with digits', '第10节', '第十节'],
    ['第n节 written out', '第三节', '第三节'],
    ['Q0 names no period', 'Q0', ''],
    ['0 names no period', '0', ''],
    ['bare OT', 'OT', '加时赛'],
    ['OT-3', 'OT-3', '三加时'],
    ['ot 2 spaced', 'o t 2', '双加时'],
    ['OT-0 is the first overtime', 'OT-0', '加时赛'],
    ['OT-11 beyond the table', 'OT-11', '11加时'],
    ['第3加时', '第3加时', '三加时'],
    ['加时赛2', '加时赛2', '双加时'],
    ['加时 alone', '加时', '加时赛'],
    ['双加时', '双加时', '双加时'],
    ['written 五加时', '五加时', '五加时'],
    ['written 二加时', '二加时', '双加时'],
    ['unknown code', 'X', ''],
    ['empty', '   ', ''],
    ['null', null, ''],
    ['a number', 2, '第二节'],
  ])('%s', (_name, code, expected) => {
    expect(periodLabel(code)).toBe(expected)
  })
})
