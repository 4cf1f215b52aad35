import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createWindow, closeWindow, emitToAll, openPlugin, toggleAlwaysOnTop } from './window-client'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { toolWindows } from './tool-windows'

const flush = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve()
}

describe('createWindow', () => {
  let bridge: FakeBridge
  beforeEach(() => {
    vi.useFakeTimers()
    bridge = installFakeBridge({ close_window: new Error('窗口不存在'), toggle_always_on_top: true, emit_to_all_renderer: null })
  })
  afterEach(() => {
    vi.useRealTimers()
    removeFakeBridge()
  })

  async function pending(name = 'help') {
    let outcome: string | undefined
    createWindow({ name, route: '/help' }).then(
      () => (outcome = 'ok'),
      (error: Error) => (outcome = error.message),
    )
    await flush()
    return () => outcome
  }

  it('raises the request only once its answer is listened for', async () => {
    await pending()
    expect(bridge.listenerCount('create-window-result')).toBe(1)
    expect(bridge.emitted).toEqual([{ event: 'request-create-window', payload: { name: 'help', route: '/help' } }])
  })

  it.each([
    ['success', { name: 'help', ok: true }, 'ok'],
    ['the host text', { name: 'help', ok: false, error: 'bad route' }, 'bad route'],
    ['a failure without text', { name: 'help', ok: false }, '创建窗口失败'],
  ])('settles on %s and stops listening', async (_name, answer, expected) => {
    const outcome = await pending()
    bridge.deliver('create-window-result', { name: 'other', ok: true })
    await flush()
    expect(outcome()).toBeUndefined()
    bridge.deliver('create-window-result', answer)
    bridge.deliver('create-window-result', { name: 'help', ok: false, error: 'late' })
    await flush()
    expect(outcome()).toBe(expected)
    expect(bridge.listenerCount('create-window-result')).toBe(0)
    expect(vi.getTimerCount()).toBe(0)
  })

  it('times out after 10 seconds, naming the window, and ignores a late answer', async () => {
    const outcome = await pending('games')
    vi.advanceTimersByTime(9999)
    await flush()
    expect(outcome()).toBeUndefined()
    vi.advanceTimersByTime(1)
    await flush()
    expect(outcome()).toBe('创建窗口 games 超时 (10s)')
    expect(bridge.listenerCount('create-window-result')).toBe(0)
  })

  it('rejects with the failure when the request cannot be raised', async () => {
    bridge.answers.set('emit:request-create-window', new Error('event.emit not allowed'))
    const outcome = await pending()
    expect(outcome()).toBe('event.emit not allowed')
    expect(bridge.listenerCount('create-window-result')).toBe(0)
    expect(vi.getTimerCount()).toBe(0)
  })

  it('lets two calls for one name settle on the first answer', async () => {
    const first = await pending()
    const second = await pending()
    bridge.deliver('create-window-result', { name: 'help', ok: true })
    await flush()
    expect([first(), second()]).toEqual(['ok', 'ok'])
  })

  it('opens a tool window from the registry and ignores unknown ids', async () => {
    await openPlugin('constructor')
    await openPlugin('__proto__')
    expect(bridge.emitted).toEqual([])
    void openPlugin('scorekeeper')
    await flush()
    expect(bridge.emitted[0].payload).toEqual({
      name: 'scorekeeper',
      title: '技术统计',
      route: '/plugin/technical-statistics',
      width: 430,
      height: 450,
      minWidth: 400,
      minHeight: 420,
      resizable: true,
      minimizable: true,
      maximizable: false,
      alwaysOnTop: true,
    })
    void openPlugin('games')
    await flush()
    expect(bridge.emitted[1].payload).toMatchObject({ name: 'games', width: 980, height: 700, minWidth: 860, minHeight: 560, alwaysOnTop: false })
  })
})

describe('the tool window registry', () => {
  it('gives every window a minimum within its own size', () => {
    for (const entry of Object.values(toolWindows)) {
      const { width, height, minWidth, minHeight } = entry.window
      expect(minWidth, entry.id).toBeGreaterThan(0)
      expect(minHeight, entry.id).toBeGreaterThan(0)
      expect(minWidth <= width && minHeight <= height, entry.id).toBe(true)
    }
  })
})

describe('window commands', () => {
  afterEach(removeFakeBridge)

  it('answer with the host value and reject with an Error carrying the host text', async () => {
    const bridge = installFakeBridge({ close_window: new Error('窗口不存在'), toggle_always_on_top: true, emit_to_all_renderer: null })
    await expect(toggleAlwaysOnTop()).resolves.toBe(true)
    const failure = await closeWindow('nope').catch((error: unknown) => error)
    expect(failure).toBeInstanceOf(Error)
    expect((failure as Error).message).toBe('窗口不存在')
    await emitToAll('match:current-changed')
    expect(bridge.calls.at(-1)).toEqual({
      command: 'emit_to_all_renderer',
      args: { channel: 'match:current-changed', data: null },
    })
  })
})
