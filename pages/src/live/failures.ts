// How a failed start is told to the user: an open live view elsewhere can be forced out, a missing
// certification is explained, anything else asks for a retry.
import { isRecord, toNumber } from './types'

export type StartFailureKind = 'live-running' | 'certification' | 'generic'

export interface StartFailure {
  kind: StartFailureKind
  code?: number
  message: string
}

export const liveRunningMarker = '正在运行的直播界面'

/** The envelope's code and message carried by a rejection, wherever the client put them. */
export function readFailure(error: unknown): { code?: number; message: string } {
  if (!isRecord(error)) return { message: typeof error === 'string' ? error : '' }
  const envelope = isRecord(error.envelope) ? error.envelope : undefined
  const code = toNumber(error.code) ?? toNumber(envelope?.code)
  const text = [error.message, envelope?.msg, error.msg].find((value) => typeof value === 'string' && value !== '')
  return { code, message: typeof text === 'string' ? text : '' }
}

/** Whether the cloud answered and refused (its envelope's code), rather than no reply or a server fault. */
export function cloudRefused(error: unknown): boolean {
  if (!isRecord(error)) return false
  const status = toNumber(error.status)
  if (status !== undefined && status >= 500) return false
  return readFailure(error).code !== undefined
}

export function classifyStartFailure(error: unknown): StartFailure {
  const { code, message } = readFailure(error)
  if (code === 1002 || message.includes(liveRunningMarker)) return { kind: 'live-running', code, message }
  if (code === 1003) return { kind: 'certification', code, message }
  return { kind: 'generic', code, message }
}
