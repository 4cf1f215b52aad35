import { describe, expect, it } from 'vitest'
import { periodLabel, PERIOD_LABELS } from './periods'

describe('periodLabel', () => {
  it.each([
    ['every table code', null, null],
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
    if (expected === null) {
      for (const [tableCode, label] of Object.entries(PERIOD_LABELS)) expect(periodLabel(tableCode)).toBe(label)
      return
    }
    expect(periodLabel(code)).toBe(expected)
  })
})
