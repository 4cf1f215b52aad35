import { describe, expect, it } from 'vitest'
import { numberRefusal, refusalText } from './number-limits'

describe('the limits of a number field', () => {
  it.each([
    ['below the minimum', -5, { min: 0 }, { bound: 'min', limit: 0 }],
    ['at the minimum', 0, { min: 0 }, null],
    ['above the maximum', 10000.01, { min: 0.01, max: 10000 }, { bound: 'max', limit: 10000 }],
    ['below a fractional minimum', 0.001, { min: 0.01 }, { bound: 'min', limit: 0.01 }],
    ['without limits', -1e9, {}, null],
    ['no value (an emptied field)', undefined, { min: 0 }, null],
    ['not a number', Number.NaN, { min: 0 }, null],
  ])('%s', (_name, value, limits, refusal) => {
    expect(numberRefusal(value, limits)).toEqual(refusal)
  })

  it('names the field in its message when it has a label', () => {
    const t = (key: string, named: Record<string, unknown>) => `${key} ${JSON.stringify(named)}`
    expect(refusalText({ bound: 'min', limit: 0 }, t, '粉丝数')).toBe('common.numberMinOf {"label":"粉丝数","limit":0}')
    expect(refusalText({ bound: 'max', limit: 20 }, t)).toBe('common.numberMax {"limit":20}')
  })
})
