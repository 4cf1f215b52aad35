import { beforeEach, describe, expect, it, vi } from 'vitest'

// A fake host: relays reach every listener of this page, as the host's relay does.
const host = vi.hoisted(() => {
  const listeners = new Map<string, Set<(payload: unknown) => void>>()
  const relayed: { channel: string; data: unknown }[] = []
  return {
    listeners,
    relayed,
    invoke: async (command: string, args: { channel: string; data: unknown }) => {
      if (command !== 'emit_to_all_renderer') throw new Error(`unexpected ${command}`)
      relayed.push(args)
      for (const handler of listeners.get(args.channel) ?? []) handler(args.data ?? null)
    },
    listen: async (event: string, handler: (payload: unknown) => void) => {
      if (!listeners.has(event)) listeners.set(event, new Set())
      listeners.get(event)!.add(handler)
      return () => listeners.get(event)!.delete(handler)
    },
  }
})
// Calls go through `host` at call time, so a test can replace `host.invoke` with a spy that the module
// under test really reaches.
vi.mock('@/bridge', () => ({
  invoke: (...args: Parameters<typeof host.invoke>) => host.invoke(...args),
  listen: (...args: Parameters<typeof host.listen>) => host.listen(...args),
}))

import {
  announceCurrentMatch,
  CURRENT_MATCH_KEY,
  getStoredMatchId,
  notifyMatchDataChanged,
  onCurrentMatchChanged,
  queryCurrentMatch,
  relayDirectorMatchMessage,
  requestWssRooms,
  storeMatchId,
} from './current-match'
import { ownedListener } from './relay'
import { setStorageAccount } from '@/cloud/account-storage'

// The signed-in account's own key.
const KEY = `${CURRENT_MATCH_KEY}.7`

beforeEach(() => {
  localStorage.clear()
  setStorageAccount(7)
  host.relayed.length = 0
  host.listeners.clear()
})

describe('stored current match', () => {
  it.each([
    ['a positive id', 12, '12', 12],
    ['the whole part', 7.9, '7', 7],
    ['decimal text', '15', '15', 15],
    ['zero removes', 0, null, 0],
    ['negative removes', -3, null, 0],
    ['not a number removes', 'abc', null, 0],
    ['infinity removes', Infinity, null, 0],
  ])('%s', (_name, id, stored, read) => {
    localStorage.setItem(KEY, '99')
    storeMatchId(id)
    expect(localStorage.getItem(KEY)).toBe(stored)
    expect(getStoredMatchId()).toBe(read)
  })

  it("is the signed-in account's: kept through the account leaving, found again by it, never by the next", async () => {
    storeMatchId(12)
    const { accountLeft } = await import('@/cloud/account-boundary')
    setStorageAccount(0)
    accountLeft()
    expect(getStoredMatchId()).toBe(0)
    setStorageAccount(8)
    expect(getStoredMatchId()).toBe(0)
    storeMatchId(0)
    setStorageAccount(7)
    expect(getStoredMatchId()).toBe(12)
  })

  it.each([['garbage', 'x1'], ['zero', '0'], ['fraction', '3.7']])('reads %s safely', (_name, text) => {
    localStorage.setItem(KEY, text)
    expect(getStoredMatchId()).toBe(text === '3.7' ? 3 : 0)
  })
})

describe('relayed events', () => {
  it('announce stores the id and reaches this window too', async () => {
    const seen: unknown[] = []
    await onCurrentMatchChanged((payload) => seen.push(payload))
    await announceCurrentMatch(8.6)
    expect(localStorage.getItem(KEY)).toBe('8')
    expect(seen).toEqual([{ matchId: 8 }])
  })

  it.each<[string, () => Promise<void>, { channel: string; data: unknown }[]]>([
    ['announce 0 removes the id and relays 0', () => announceCurrentMatch(0), [{ channel: 'match:current-changed', data: { matchId: 0 } }]],
    ['query carries no data', () => queryCurrentMatch(), [{ channel: 'match:current-query', data: null }]],
    [
      'data change with a text id',
      () => notifyMatchDataChanged({ matchId: '12.5', kind: 'stage', source: 'scorekeeper', stage: 'Q-2' }),
      [{ channel: 'match:data-changed', data: { matchId: 12, kind: 'stage', source: 'scorekeeper', stage: 'Q-2' } }],
    ],
    ['data change with no number', () => notifyMatchDataChanged({ matchId: 'x', kind: 'record', source: 'director' }), [{ channel: 'match:data-changed', data: { matchId: 0, kind: 'record', source: 'director' } }]],
    ['director message', () => relayDirectorMatchMessage('changeMatchStage', { stage: 'Q-3' }), [{ channel: 'director:match-message', data: { type: 'changeMatchStage', data: { stage: 'Q-3' } } }]],
    ['room request drops empty names', () => requestWssRooms('subscribe', ['', 'room-1', '  ', null]), [{ channel: 'director:wss-room', data: { action: 'subscribe', rooms: ['room-1'] } }]],
    ['room request with only empty names relays nothing', () => requestWssRooms('subscribe', ['', ' ']), []],
  ])('%s', async (_name, call, expected) => {
    await call()
    expect(host.relayed).toEqual(expected)
  })

  it('a failed relay is ignored', async () => {
    const spy = vi.spyOn(host, 'invoke').mockRejectedValueOnce(new Error('gone'))
    await expect(announceCurrentMatch(3)).resolves.toBeUndefined()
    expect(spy).toHaveBeenCalledTimes(1)
    expect(spy).toHaveBeenCalledWith('emit_to_all_renderer', { channel: 'match:current-changed', data: { matchId: 3 } })
    expect(host.relayed).toEqual([])
    spy.mockRestore()
  })
})

describe('owned listeners', () => {
  it('a listener disposed before its registration resolves is still removed', async () => {
    let resolveRegistration: (remove: () => void) => void = () => undefined
    const remove = vi.fn()
    const dispose = ownedListener(new Promise((resolve) => (resolveRegistration = resolve)))
    dispose()
    expect(remove).not.toHaveBeenCalled()
    resolveRegistration(remove)
    await Promise.resolve()
    await Promise.resolve()
    expect(remove).toHaveBeenCalledTimes(1)
  })

  it('a resolved listener is removed once', async () => {
    const remove = vi.fn()
    const dispose = ownedListener(Promise.resolve(remove))
    await Promise.resolve()
    dispose()
    dispose()
    expect(remove).toHaveBeenCalledTimes(1)
  })
})
