import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { sendConsoleAction } from './console-apply'

function fakeHost(number: number | null) {
  let handler: ((payload: unknown) => void) | undefined
  const order: string[] = []
  return {
    order,
    raise: (payload: unknown) => handler?.(payload),
    deps: {
      listen: vi.fn(async (_event: string, cb: (payload: unknown) => void) => {
        order.push('listen')
        handler = cb
        return () => {
          order.push('unlisten')
          handler = undefined
        }
      }),
      invoke: vi.fn(async () => {
        order.push('invoke')
        return number
      }),
    },
  }
}

describe('console action result', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('listens before sending and takes the result of its own number', async () => {
    const host = fakeHost(7)
    const outcome = sendConsoleAction({ cmd: 'material_add_from_lib' }, host.deps)
    await vi.advanceTimersByTimeAsync(0)
    host.raise({ type: 'result', id: 6, ok: false, error: 'other' })
    host.raise({ type: 'result', id: 7, ok: true })
    await expect(outcome).resolves.toEqual({ ok: true, error: '' })
    expect(host.order).toEqual(['listen', 'invoke', 'unlisten'])
  })

  it('keeps a result that comes before the number', async () => {
    const host = fakeHost(3)
    host.deps.invoke.mockImplementation(async () => {
      host.raise({ id: 3, ok: false, error: 'bad doc' })
      return 3
    })
    await expect(sendConsoleAction({ cmd: 'x' }, host.deps)).resolves.toEqual({ ok: false, error: 'bad doc' })
  })

  it('fails at once, with no error text, when the host dropped the action for want of a console', async () => {
    const host = fakeHost(null)
    const outcome = sendConsoleAction({ cmd: 'material_add_from_lib' }, host.deps)
    let settled = false
    void outcome.then(() => (settled = true))
    await vi.advanceTimersByTimeAsync(0)
    expect(settled).toBe(true)
    await expect(outcome).resolves.toEqual({ ok: false, error: '' })
    expect(host.deps.invoke).toHaveBeenCalledWith('director_send_cmd', { action: { cmd: 'material_add_from_lib' }, requireConsole: true })
    expect(host.order).toEqual(['listen', 'invoke', 'unlisten'])
  })

  it('gives up after the wait with no error text', async () => {
    const host = fakeHost(9)
    const outcome = sendConsoleAction({ cmd: 'x' }, host.deps)
    await vi.advanceTimersByTimeAsync(4999)
    host.raise({ id: 8, ok: true })
    await vi.advanceTimersByTimeAsync(1)
    await expect(outcome).resolves.toEqual({ ok: false, error: '' })
    expect(host.order.at(-1)).toBe('unlisten')
  })
})
