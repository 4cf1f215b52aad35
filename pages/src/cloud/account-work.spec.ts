import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { freshEmptyAccount, type AccountInfo } from './account-info'

vi.mock('@/shell/router', () => ({ router: { push: vi.fn(async () => undefined) } }))

// The host relays every raised event to every window: here, to this page's own listeners, a task later.
function relayingBridge(): FakeBridge {
  const bridge = installFakeBridge({
    get_account_info: { ...freshEmptyAccount(), token: 'tok', version: 5 } as AccountInfo,
    director_stop: null,
    user_logout: null,
  })
  bridge.answers.set('emit_to_all_renderer', (args: Record<string, unknown>) => {
    setTimeout(() => bridge.deliver(String(args.channel), args.data), 0)
    return null
  })
  return bridge
}

const raised = (bridge: FakeBridge, channel: string) =>
  bridge.calls.filter((c) => c.command === 'emit_to_all_renderer' && c.args.channel === channel).map((c) => c.args.data)

describe('work held for the account in other windows', () => {
  let bridge: FakeBridge
  beforeEach(() => {
    vi.resetModules()
    setActivePinia(createPinia())
    bridge = relayingBridge()
  })
  afterEach(() => {
    vi.useRealTimers()
    removeFakeBridge()
  })

  async function modules() {
    const work = await import('./account-work')
    const { useAccountStore, accountHooks } = await import('./account')
    const store = useAccountStore()
    await store.listenSyncEvents()
    await store.syncAccountInfo()
    return { ...work, store, accountHooks }
  }
  const aTask = () => new Promise((resolve) => setTimeout(resolve, 0))

  it("a sign-out has every holder send its work first, and ends the account's other work once each said it is out", async () => {
    const { holdAccountWork, store, accountHooks } = await modules()
    const seen: string[] = []
    const holding = holdAccountWork(() => seen.push('presses sent'))
    const idle = holdAccountWork(() => seen.push('an idle holder sent something'))
    await aTask()
    holding.setHeld(true)
    await aTask()
    const hook = async () => void seen.push(`console stopped while signed in: ${store.isLogin}`)
    accountHooks.beforeLogout.add(hook)
    try {
      await store.logout()
    } finally {
      accountHooks.beforeLogout.delete(hook)
    }
    expect(seen).toEqual(['presses sent', 'console stopped while signed in: true'])
    expect(raised(bridge, 'account:work-sent')).toHaveLength(2)
    void idle
  })

  it('waits at most the hand-off time for a holder that never answers, then goes on', async () => {
    const { sendHeldWork } = await modules()
    const { signOutLimits } = await import('./sign-out-limits')
    // A window that said it holds work and closed before it could answer.
    bridge.deliver('account:work-held', { holder: 'gone', held: true })
    vi.useFakeTimers()
    let done = false
    void sendHeldWork(signOutLimits.handOffMs).then(() => (done = true))
    await vi.advanceTimersByTimeAsync(signOutLimits.handOffMs - 1)
    expect(done).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect(done).toBe(true)
  })

  it.each([
    ['no window holds work', () => undefined],
    ['the holder has let go of its work', (deliver: FakeBridge['deliver']) => {
      deliver('account:work-held', { holder: 'w1', held: true })
      deliver('account:work-held', { holder: 'w1', held: false })
    }],
    ["the holder's account has left", (deliver: FakeBridge['deliver'], leave: () => void) => {
      deliver('account:work-held', { holder: 'w1', held: true })
      leave()
    }],
  ])('asks nobody when %s', async (_name, before) => {
    const { sendHeldWork } = await modules()
    const { accountLeft } = await import('./account-boundary')
    before((event, payload) => bridge.deliver(event, payload), accountLeft)
    await sendHeldWork(60_000)
    expect(raised(bridge, 'account:work-send-now')).toEqual([])
  })
})
