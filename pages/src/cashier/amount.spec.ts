import { describe, expect, it } from 'vitest'
import { formatAmount, formatPrice } from './amount'

describe('cashier amounts', () => {
  it.each([
    [12, '12'],
    [12.5, '12.50'],
    [12.001, '12'],
    [12.999, '13'],
    [0.1, '0.10'],
    [30, '30'],
    [0, '0'],
    [1.005, '1.01'],
    ['9.9', '9.90'],
    [Number.NaN, '0'],
  ])('%s shows as %s', (amount, shown) => {
    expect(formatAmount(amount)).toBe(shown)
  })

  it.each([
    [9.9, '9.90'],
    [10, '10.00'],
    [0.005, '0.01'],
    [undefined, '0.00'],
  ])('market price %s shows as %s', (amount, shown) => {
    expect(formatPrice(amount)).toBe(shown)
  })
})
