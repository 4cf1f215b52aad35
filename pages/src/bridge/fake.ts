// An in-memory stand-in for the host bridge, for tests: answers commands from a table, records what the
// page asked and emitted, and delivers events to the page's listeners.
import type { PageConfig, Unlisten, VelkoBridge } from './index'

type Answer = unknown | ((args: Record<string, unknown>) => unknown)

export interface FakeBridge extends VelkoBridge {
  calls: { command: string; args: Record<string, unknown> }[]
  emitted: { event: string; payload: unknown }[]
  answers: Map<string, Answer>
  // Delivers an application event to every listener of this page, as the host does.
  deliver(event: string, payload: unknown): void
  listenerCount(event: string): number
}

// An answer that is an Error rejects with its message as the host's text.
export function installFakeBridge(
  answers: Record<string, Answer> = {},
  config: Partial<PageConfig> = {},
): FakeBridge {
  const listeners = new Map<string, Set<(payload: unknown) => void>>()
  const table = new Map<string, Answer>(Object.entries(answers))
  const answer = async (command: string, args: Record<string, unknown>) => {
    if (!table.has(command)) throw `Command ${command} not found`
    const found = table.get(command)
    const value = typeof found === 'function' ? (found as (a: Record<string, unknown>) => unknown)(args) : found
    const settled = await value
    if (settled instanceof Error) throw settled.message
    return settled
  }
  const fake: FakeBridge = {
    calls: [],
    emitted: [],
    answers: table,
    invoke<T>(command: string, args: Record<string, unknown> = {}) {
      fake.calls.push({ command, args })
      return answer(command, args) as Promise<T>
    },
    async listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
      await Promise.resolve()
      if (!listeners.has(event)) listeners.set(event, new Set())
      const wrapped = (payload: unknown) => handler(payload)
      listeners.get(event)!.add(wrapped)
      return () => listeners.get(event)?.delete(wrapped)
    },
    async emit(event: string, payload: unknown = null) {
      fake.emitted.push({ event, payload })
      if (table.has(`emit:${event}`)) await answer(`emit:${event}`, { payload } as Record<string, unknown>)
    },
    convertFileSrc: (path: string) => 'asset://localhost/' + encodeURIComponent(path),
    appVersion: () => answer('app.version', {}) as Promise<string>,
    platform: () => answer('os.platform', {}) as Promise<string>,
    shell<T>(command: string, args: Record<string, unknown> = {}) {
      fake.calls.push({ command, args })
      return answer(command, args) as Promise<T>
    },
    config: Object.freeze({
      cloudApiOrigin: 'http://127.0.0.1:18080',
      cloudWsOrigin: 'ws://127.0.0.1:18080/ws',
      storageOrigin: 'http://127.0.0.1:18081',
      scanLoginOrigin: 'http://127.0.0.1:18082',
      customerServiceUrl: 'http://127.0.0.1:18082/customer-service',
      iceServers: '',
      ...config,
    }),
    deliver(event, payload) {
      for (const handler of Array.from(listeners.get(event) ?? [])) handler(payload)
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
  }
  window.__velko = fake
  return fake
}

export function removeFakeBridge(): void {
  delete window.__velko
}
