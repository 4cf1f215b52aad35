import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { accountStorageKey, readAccountItem, setStorageAccount, storageAccount, writeAccountItem } from './account-storage'

beforeEach(() => localStorage.clear())
afterEach(() => setStorageAccount(0))

describe('the key of an account', () => {
  it.each<[string, unknown, string | null]>([
    ['a user id', 7, 'base.7'],
    ['a user id as text', '7', 'base.7'],
    ['no account', 0, null],
    ['a negative id', -7, null],
    ['a fraction', 7.5, null],
    ['no number', 'x', null],
    ['missing', undefined, null],
  ])('%s', (_name, id, key) => {
    setStorageAccount(id)
    expect(accountStorageKey('base')).toBe(key)
    expect(storageAccount()).toBe(key ? 7 : 0)
  })
})

describe('stored values follow the signed-in account', () => {
  it('the same account finds its value again; the next one finds none and writes its own beside it', () => {
    setStorageAccount(7)
    writeAccountItem('live.currentMatchId', '202')
    setStorageAccount(0)
    expect(readAccountItem('live.currentMatchId')).toBeNull()
    setStorageAccount(8)
    expect(readAccountItem('live.currentMatchId')).toBeNull()
    writeAccountItem('live.currentMatchId', '301')
    setStorageAccount(7)
    expect(readAccountItem('live.currentMatchId')).toBe('202')
    writeAccountItem('live.currentMatchId', null)
    expect(readAccountItem('live.currentMatchId')).toBeNull()
    expect(localStorage.getItem('live.currentMatchId.8')).toBe('301')
  })

  it('keeps and reads nothing with no account, and never reads a value kept under the bare name', () => {
    localStorage.setItem('velko.subscribe.active', '{"roomId":3}')
    writeAccountItem('velko.subscribe.active', '{"roomId":4}')
    expect(localStorage.length).toBe(1)
    setStorageAccount(7)
    expect(readAccountItem('velko.subscribe.active')).toBeNull()
    expect(localStorage.getItem('velko.subscribe.active')).toBe('{"roomId":3}')
  })

  it('storage that throws reads as nothing and loses nothing else', () => {
    setStorageAccount(7)
    const broken = {
      getItem: () => {
        throw new Error('denied')
      },
      setItem: () => {
        throw new Error('full')
      },
      removeItem: () => {
        throw new Error('denied')
      },
    }
    expect(readAccountItem('base', broken)).toBeNull()
    expect(() => writeAccountItem('base', 'x', broken)).not.toThrow()
    expect(() => writeAccountItem('base', null, broken)).not.toThrow()
  })
})
