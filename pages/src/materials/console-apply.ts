// Sending one action to the director console and waiting for its result. Success is the console's own
// "director:cmd-result" for the command's number; the host answers null in place of a number when no
// console is connected (the command was dropped), and then there is nothing to wait for. The listener is in place before the action goes out (listening takes a host round trip),
// and results that arrive before the number is known are kept until it is.

export interface ConsoleDeps {
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>
  listen: (event: string, handler: (payload: unknown) => void) => Promise<() => void>
  setTimeout?: (run: () => void, ms: number) => unknown
  clearTimeout?: (handle: unknown) => void
}

export const CONSOLE_RESULT_TIMEOUT_MS = 5000

export interface ConsoleOutcome {
  ok: boolean
  error: string // empty when the console did not answer in time
}

function idOf(payload: unknown): number | undefined {
  if (!payload || typeof payload !== 'object') return undefined
  const id = Number((payload as { id?: unknown }).id)
  return Number.isFinite(id) ? id : undefined
}

function outcomeOf(payload: unknown): ConsoleOutcome {
  const record = payload as { ok?: unknown; error?: unknown; message?: unknown }
  if (record.ok === true) return { ok: true, error: '' }
  const error = typeof record.error === 'string' ? record.error : typeof record.message === 'string' ? record.message : ''
  return { ok: false, error }
}

export async function sendConsoleAction(
  action: Record<string, unknown>,
  deps: ConsoleDeps,
  timeoutMs = CONSOLE_RESULT_TIMEOUT_MS,
): Promise<ConsoleOutcome> {
  const setTimer = deps.setTimeout ?? ((run, ms) => globalThis.setTimeout(run, ms))
  const clearTimer = deps.clearTimeout ?? ((handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>))
  const early = new Map<number, unknown>()
  let wanted: number | undefined
  let deliver: ((payload: unknown) => void) | undefined
  const unlisten = await deps.listen('director:cmd-result', (payload) => {
    const id = idOf(payload)
    if (id === undefined) return
    if (wanted === undefined) early.set(id, payload)
    else if (id === wanted) deliver?.(payload)
  })
  try {
    const answer = await deps.invoke('director_send_cmd', { action, requireConsole: true })
    if (answer === null || answer === undefined) return { ok: false, error: '' }
    const number = Number(answer)
    wanted = number
    if (early.has(number)) return outcomeOf(early.get(number))
    return await new Promise<ConsoleOutcome>((resolve) => {
      const timer = setTimer(() => resolve({ ok: false, error: '' }), timeoutMs)
      deliver = (payload) => {
        clearTimer(timer)
        resolve(outcomeOf(payload))
      }
    })
  } catch (reason) {
    return { ok: false, error: reason instanceof Error ? reason.message : String(reason ?? '') }
  } finally {
    unlisten()
  }
}
