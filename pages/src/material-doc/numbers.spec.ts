import { describe, expect, it } from 'vitest'
import { cloneJson } from './numbers'

describe('cloneJson', () => {
  it('copies a "__proto__" key as a plain member, never as the copy\'s prototype', () => {
    const value = JSON.parse('{"a":[1,{"__proto__":{"polluted":true},"b":2}]}') as { a: [number, object] }
    const copy = cloneJson(value)
    const inner = copy.a[1] as Record<string, unknown>
    expect(Object.getPrototypeOf(inner)).toBe(Object.prototype)
    expect((inner as { polluted?: boolean }).polluted).toBeUndefined()
    expect(JSON.stringify(copy)).toBe(JSON.stringify(value))
    expect(copy.a[1]).not.toBe(value.a[1])
  })
})
