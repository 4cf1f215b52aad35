import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { signOutLimits } from './sign-out-limits'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { freshEmptyAccount, leavesAccount, shouldAdopt, type AccountInfo } from './account-info'
import { accountGeneration, resetOnAccountLeft } from './account-boundary'
import { storageAccount } from './account-storage'

vi.mock('@/shell/router', () => ({ router: { push: vi.fn(async () => undefined) } }))

const account = (token: string, version: unknown): AccountInfo =>
  ({ ...freshEmptyAccount(), token, version }) as AccountInfo

describe('which copy of the account wins', () => {
  const mine = account('t', 100)
  it.each([
    ['a newer signed-in copy', account('u', 101), true],
    ['the same version (our own relay)', account('u', 100), false],
    ['an older copy', account('u', 99), false],
    ['a newer copy without a token', account('', 200), false],
    ['a version that is no whole number', account('u', 100.5), false],
    ['a version given as text', account('u', '200'), false],
    ['null', null, false],
    ['a text', 'token', false],
  ])('%s: %s', (_name, other, adopted) => {
    expect(shouldAdopt(mine, other)).toBe(adopted)
  })

  it('with ours never stamped, takes a stamped signed-in copy and refuses an unstamped one', () => {
    expect(shouldAdopt(freshEmptyAccount(), { token: 'x' })).toBe(false)
    expect(shouldAdopt(freshEmptyAccount(), { token: 'x', version: 1 })).toBe(true)
  })
})

describe('the account store', () => {
  let bridge: FakeBridge
  beforeEach(() => {
    setActivePinia(createPinia())
  })
  afterEach(removeFakeBridge)

  async function store() {
    const { useAccountStore } = await import('./account')
    return useAccountStore()
  }

  // A store whose host answers every sign-out command, and the account's hooks.
  async function storeReadyToSignOut() {
    bridge = installFakeBridge({
      get_account_info: account('tok', 5),
      director_stop: null,
      user_logout: null,
      emit_to_all_renderer: null,
    })
    const { accountHooks } = await import('./account')
    return { s: await store(), accountHooks }
  }

  it('is ready after its first sync, whatever the host answered', async () => {
    bridge = installFakeBridge({ get_account_info: new Error('host gone') })
    const s = await store()
    let ready = false
    void s.ready.then(() => (ready = true))
    await s.syncAccountInfo()
    await Promise.resolve()
    expect(ready).toBe(true)
    expect(s.isLogin).toBe(false)
  })

  it('takes the host copy when it is newer and clears its refresh mark', async () => {
    bridge = installFakeBridge({ get_account_info: { ...account('tok', 5), needRefresh: true } })
    const s = await store()
    await s.syncAccountInfo()
    expect(s.isLogin).toBe(true)
    expect(s.state.needRefresh).toBe(false)
  })

  it('follows relayed copies by the version rule and signs out on a relayed logout', async () => {
    bridge = installFakeBridge({ get_account_info: null })
    const s = await store()
    await s.listenSyncEvents()
    await s.listenSyncEvents()
    expect(bridge.listenerCount('set-account-info')).toBe(1)
    bridge.deliver('set-account-info', account('a', 10))
    bridge.deliver('set-account-info', account('b', 10))
    expect(s.state.token).toBe('a')
    bridge.deliver('user-logout', null)
    expect(s.isLogin).toBe(false)
  })

  it('stamps, stores and relays a change', async () => {
    bridge = installFakeBridge({ set_account_info: null, emit_to_all_renderer: null })
    const s = await store()
    vi.useFakeTimers()
    vi.setSystemTime(new Date(1_700_000_000_500))
    await s.setAccountInfo({ ...account('tok', 1), needRefresh: true })
    vi.useRealTimers()
    const sent = bridge.calls.find((c) => c.command === 'set_account_info')!.args.info as AccountInfo
    expect(sent.version).toBe(1_700_000_000)
    expect(sent.needRefresh).toBe(false)
    expect(bridge.calls.at(-1)).toMatchObject({ command: 'emit_to_all_renderer', args: { channel: 'set-account-info' } })
  })

  it('answers whether the host kept the change; the change holds and is relayed either way', async () => {
    for (const [answer, saved] of [
      [null, true],
      [new Error('写入磁盘失败: 写入文件失败: No space left on device'), false],
    ] as const) {
      bridge = installFakeBridge({ set_account_info: answer, emit_to_all_renderer: null })
      const s = await store()
      expect(await s.setAccountInfo(account('tok', 1))).toBe(saved)
      expect(s.state.token).toBe('tok')
      expect(bridge.calls.at(-1)).toMatchObject({ command: 'emit_to_all_renderer' })
    }
  })

  it('signs out everywhere in order', async () => {
    bridge = installFakeBridge({
      get_account_info: account('tok', 5),
      director_stop: new Error('not running'),
      user_logout: null,
      emit_to_all_renderer: null,
    })
    const s = await store()
    await s.syncAccountInfo()
    await s.logout()
    expect(bridge.calls.map((c) => c.command)).toEqual([
      'get_account_info',
      'director_stop',
      'user_logout',
      'emit_to_all_renderer',
    ])
    expect(s.isLogin).toBe(false)
  })

  it('holds a quit of the application from before its ending work until the host has forgotten the account', async () => {
    const { s, accountHooks } = await storeReadyToSignOut()
    const seen: string[] = []
    const holds = () => bridge.emitted.filter((e) => e.event === 'account:ending-work').map((e) => e.payload)
    bridge.answers.set('user_logout', () => {
      seen.push(`user_logout while ${JSON.stringify(holds())}`)
      return null
    })
    const work = async () => void seen.push(`work while ${JSON.stringify(holds())}`)
    accountHooks.beforeLogout.add(work)
    try {
      await s.syncAccountInfo()
      await s.logout()
    } finally {
      accountHooks.beforeLogout.delete(work)
    }
    const held = { active: true, limitMs: signOutLimits.quitMs }
    expect(seen).toEqual([`work while ${JSON.stringify([held])}`, `user_logout while ${JSON.stringify([held])}`])
    expect(holds()).toEqual([held, { active: false }])
  })

  it('signs out once when parallel requests all meet an expired sign-in', async () => {
    const { s, accountHooks } = await storeReadyToSignOut()
    const hook = vi.fn()
    accountHooks.onLogout.add(hook)
    await s.syncAccountInfo()
    await Promise.all([s.logout(), s.logout(), s.logout(), s.logout(), s.logout()])
    accountHooks.onLogout.delete(hook)
    const commands = bridge.calls.map((c) => c.command)
    expect(commands.filter((c) => c === 'director_stop')).toHaveLength(1)
    expect(commands.filter((c) => c === 'user_logout')).toHaveLength(1)
    expect(bridge.calls.filter((c) => c.args?.channel === 'user-logout')).toHaveLength(1)
    expect(hook).toHaveBeenCalledTimes(1)
  })

  it.each([
    { work: 'ends in time', settlesAfterMs: 2_000, waitedMs: 2_000 },
    { work: 'never ends', settlesAfterMs: undefined, waitedMs: signOutLimits.workMs },
    { work: 'fails', settlesAfterMs: 0, waitedMs: 0, fails: true },
  ])('runs the work begun for the account while its token holds, and clears it once the work $work', async ({ settlesAfterMs, waitedMs, fails }) => {
    const { s, accountHooks } = await storeReadyToSignOut()
    await s.syncAccountInfo()
    vi.useFakeTimers()
    const tokens: string[] = []
    const work = () =>
      new Promise<void>((resolve, reject) => {
        tokens.push(s.state.token)
        if (settlesAfterMs !== undefined) setTimeout(() => (fails ? reject(new Error('cloud down')) : resolve()), settlesAfterMs)
      })
    accountHooks.beforeLogout.add(work)
    try {
      let done = false
      const signingOut = s.logout().then(() => (done = true))
      await vi.advanceTimersByTimeAsync(Math.max(0, waitedMs - 1))
      expect(tokens).toEqual(['tok'])
      if (waitedMs > 0) {
        expect(done).toBe(false)
        expect(s.isLogin).toBe(true)
        expect(bridge.calls.map((c) => c.command)).not.toContain('director_stop')
        // The window shows the sign-out under way until it has ended.
        expect(s.leaving).toBe(true)
      }
      await vi.advanceTimersByTimeAsync(1)
      await signingOut
      expect(s.isLogin).toBe(false)
      expect(s.leaving).toBe(false)
      expect(bridge.calls.map((c) => c.command)).toContain('user_logout')
    } finally {
      accountHooks.beforeLogout.delete(work)
      vi.useRealTimers()
    }
  })
})

describe('where one account ends and the next begins', () => {
  const as = (token: string, id: number) => ({ ...account(token, 1), user: { ...freshEmptyAccount().user, id } }) as AccountInfo
  it.each([
    ['cleared', as('a', 1), as('', 0), true],
    ['another user taken', as('a', 1), as('b', 2), true],
    ['a renewed token of the same user', as('a', 1), as('a2', 1), false],
    ['a profile that names the user for the first time', as('a', 0), as('a', 1), false],
    ['a sign-in after none', as('', 0), as('b', 2), false],
  ])('%s', (_name, current, next, leaves) => {
    expect(leavesAccount(current, next)).toBe(leaves)
  })

  it("every window resets its areas when the account leaves, by its own sign-out or another window's, its page storage already the next account's", async () => {
    setActivePinia(createPinia())
    const bridge = installFakeBridge({ get_account_info: null, director_stop: null, user_logout: null, emit_to_all_renderer: null })
    try {
      const { useAccountStore } = await import('./account')
      const s = useAccountStore()
      await s.listenSyncEvents()
      let resets = 0
      const storageAtReset: number[] = []
      resetOnAccountLeft(() => {
        resets++
        storageAtReset.push(storageAccount())
      })
      const generation = accountGeneration()
      const later = (n: number) => Math.floor(Date.now() / 1000) + n
      const steps: Array<[string, () => unknown, number, number]> = [
        ['A relayed', () => bridge.deliver('set-account-info', as('a', 1)), 0, 1],
        ["A's renewed token", () => s.updateTokens('a2'), 0, 1],
        ['B relayed over A', () => bridge.deliver('set-account-info', { ...as('b', 2), version: later(10) }), 1, 2],
        ['a relayed sign-out', () => bridge.deliver('user-logout', null), 2, 0],
        ['A again', () => bridge.deliver('set-account-info', { ...as('a', 1), version: later(20) }), 2, 1],
        ["this window's own sign-out", () => s.logout(), 3, 0],
      ]
      for (const [step, act, expected, owner] of steps) {
        await act()
        expect([step, resets, accountGeneration() - generation, storageAccount()]).toEqual([step, expected, expected, owner])
      }
      expect(storageAtReset).toEqual([2, 0, 0])
    } finally {
      removeFakeBridge()
    }
  })
})
