// What every part of the sources module shares: sending console actions (an add registers its outcome),
// quiet cloud calls, toasts from the catalogue, and the readers of ids and texts that outside input carries.
import type { AddKind, AddResult, AddResults } from './add-results'
import { endingCall, type SourcesHost } from './deps'
import { isStreamAddress, refusedAddressLine } from './stream-addresses'
import type { DirectorAction } from './types'

export class ConsoleGone extends Error {
  constructor() {
    super('the director console is not connected')
  }
}

/** A positive whole number from a number or digit text; ids that reach a path or the console must be one. */
export function positiveId(value: unknown): number | undefined {
  const n = typeof value === 'number' ? value : typeof value === 'string' && /^\s*\d+\s*$/.test(value) ? Number(value) : NaN
  return Number.isSafeInteger(n) && n > 0 ? n : undefined
}

export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

export interface SourceKit {
  host: SourcesHost
  results: AddResults
  /** Sends one action; fails while the console is not connected, also when it left during the send. */
  send(action: DirectorAction): Promise<number>
  /** Sends one action whose failure changes nothing. */
  fire(action: DirectorAction): Promise<void>
  /** Sends an add action and registers its outcome at once; rejects when the send fails. */
  add(action: DirectorAction, kind: AddKind, settle: (result: AddResult) => void): Promise<void>
  /** A cloud call without the REST client's error toast. */
  post(path: string, body: unknown): Promise<unknown>
  /** A call that ends something in the cloud (`endingCall`). */
  end(path: string, body: unknown): Promise<unknown>
  get(path: string, params?: Record<string, unknown>): Promise<unknown>
  toast(theme: 'success' | 'warning' | 'error', key: string, values?: Record<string, unknown>, durationMs?: number): void
  /** True when every address is a stream address; each one refused is logged. */
  streamAddresses(addresses: Record<string, string>): boolean
  /** Logs an address that is not passed on. */
  refuse(what: string, address: string): void
}

export function createSourceKit(host: SourcesHost, results: AddResults): SourceKit {
  const { deps, state } = host

  function refuse(what: string, address: string): void {
    console.warn(refusedAddressLine(what, address))
  }

  async function send(action: DirectorAction): Promise<number> {
    if (!state.consoleConnected) throw new ConsoleGone()
    const answer = await host.send(action)
    if (!state.consoleConnected) throw new ConsoleGone()
    const id = positiveId(answer)
    if (id === undefined) throw new Error('the console gave no command number')
    return id
  }

  return {
    host,
    results,
    send,
    fire: (action) => send(action).then(
      () => undefined,
      () => undefined,
    ),
    async add(action, kind, settle) {
      const id = await send(action)
      results.register(id, kind, settle)
    },
    post: (path, body) => deps.rest.post(path, body, { quiet: true }),
    end: (path, body) => deps.rest.post(path, body, endingCall(deps.settings, state)),
    get: (path, params) => deps.rest.get(path, { quiet: true, ...(params ? { params } : {}) }),
    toast(theme, key, values, durationMs) {
      deps.ui.toast(theme, deps.ui.t(`live.sources.${key}`, values), durationMs)
    },
    streamAddresses(addresses) {
      let accepted = true
      for (const [what, address] of Object.entries(addresses)) {
        if (isStreamAddress(address)) continue
        refuse(what, address)
        accepted = false
      }
      return accepted
    },
    refuse,
  }
}
