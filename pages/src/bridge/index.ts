// The host bridge: the only way pages reach the host. The host injects window.__velko into documents of
// the application's own origin; tests replace it with a mock.

export type Unlisten = () => void

export interface VelkoBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>
  emit(event: string, payload?: unknown): Promise<void>
  convertFileSrc(path: string): string
  appVersion(): Promise<string>
  platform(): Promise<string>
  // The host's HTTP client for cloud calls; bodies travel as base64 both ways.
  httpFetch?(request: HttpWireRequest): Promise<HttpWireReply>
  httpCancel?(id: number): Promise<void>
}

export interface HttpWireRequest {
  id: number
  method: string
  url: string
  headers: Array<[string, string]>
  body: string | null // base64
  timeoutMs?: number
}

export interface HttpWireReply {
  status: number
  url: string
  headers: Array<[string, string]>
  body: string // base64
}

declare global {
  interface Window {
    __velko?: VelkoBridge
  }
}

function bridge(): VelkoBridge {
  const found = window.__velko
  if (!found) throw new Error('host bridge unavailable')
  return found
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return bridge().invoke<T>(command, args)
  } catch (error) {
    return Promise.reject(error)
  }
}

export function listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  try {
    return bridge().listen(event, handler)
  } catch (error) {
    return Promise.reject(error)
  }
}

export function emit(event: string, payload: unknown = null): Promise<void> {
  try {
    return bridge().emit(event, payload)
  } catch (error) {
    return Promise.reject(error)
  }
}

export function httpFetch(request: HttpWireRequest): Promise<HttpWireReply> {
  try {
    const found = bridge()
    if (!found.httpFetch) throw new Error('host HTTP client unavailable')
    return found.httpFetch(request)
  } catch (error) {
    return Promise.reject(error)
  }
}

export function httpCancel(id: number): Promise<void> {
  try {
    const found = bridge()
    if (!found.httpCancel) return Promise.resolve()
    return found.httpCancel(id)
  } catch (error) {
    return Promise.reject(error)
  }
}

export function convertFileSrc(path: string): string {
  return bridge().convertFileSrc(path)
}

export function hasBridge(): boolean {
  return typeof window !== 'undefined' && !!window.__velko
}
