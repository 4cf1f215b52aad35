// The host bridge: the only way pages reach the host. The host injects window.__velko into documents of
// the application's own origin; tests replace it with a fake (see bridge/fake.ts).

export type Unlisten = () => void

// Settings the host was built with, handed to every page before its first script runs, so one build
// setting changes host and pages together.
export interface PageConfig {
  cloudApiOrigin: string
  cloudWsOrigin: string
  storageOrigin: string
  scanLoginOrigin: string
  customerServiceUrl: string
  // STUN/TURN addresses for the remote-control peer, separated by blanks.
  iceServers: string
}

export interface VelkoBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>
  emit(event: string, payload?: unknown): Promise<void>
  convertFileSrc(path: string): string
  appVersion(): Promise<string>
  platform(): Promise<string>
  // The shell's own page commands ("os.type", "window.is_focused", ...), under the permission table.
  shell?<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>
  config?: Readonly<PageConfig>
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
    // Set by the host in a spare view, a page loaded before any window asked for it.
    __velko_spare?: boolean
    __velko_take_window?: () => void
  }
}

// A spare view's page waits here until a window takes it: by then the host has given it the window's
// label, size and route, so the page starts as if it had been opened for that window. Any other page
// goes on at once. `whileSpare` runs only in a spare view, for work that reads nothing of the window.
export function windowTaken(whileSpare?: () => void): Promise<void> {
  if (window.__velko_spare !== true) return Promise.resolve()
  whileSpare?.()
  return new Promise((resolve) => {
    window.__velko_take_window = () => {
      window.__velko_take_window = undefined
      resolve()
    }
    if (window.__velko_spare !== true) resolve()
  })
}

function bridge(): VelkoBridge {
  const found = window.__velko
  if (!found) throw new Error('host bridge unavailable')
  return found
}

// Every bridge failure reaches callers as an Error whose message is the host's own text, so pages show
// and compare one shape whatever the command.
export function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason
  if (typeof reason === 'string') return new Error(reason)
  if (reason && typeof reason === 'object' && typeof (reason as { message?: unknown }).message === 'string') {
    return new Error((reason as { message: string }).message)
  }
  return new Error(String(reason))
}

async function call<T>(run: (b: VelkoBridge) => Promise<T>): Promise<T> {
  try {
    return await run(bridge())
  } catch (reason) {
    throw asError(reason)
  }
}

// The host asked this window again for the route it already shows (setting the same hash raises no
// event of its own); the handler gets the route. Returns the clean-up.
export function onRouteRepeated(handler: (route: string) => void): Unlisten {
  const listener = (event: Event) => {
    const route = (event as CustomEvent<unknown>).detail
    if (typeof route === 'string') handler(route)
  }
  window.addEventListener('velko:route-repeated', listener)
  return () => window.removeEventListener('velko:route-repeated', listener)
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return call((b) => b.invoke<T>(command, args))
}

export function listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  return call((b) => b.listen(event, handler))
}

export function emit(event: string, payload: unknown = null): Promise<void> {
  return call((b) => b.emit(event, payload))
}

export function shellCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return call((b) => {
    if (!b.shell) throw new Error(`${command} not available`)
    return b.shell<T>(command, args)
  })
}

export function appVersion(): Promise<string> {
  return call((b) => b.appVersion())
}

export function osPlatform(): Promise<string> {
  return call((b) => b.platform())
}

// The host's HTTP client for cloud calls; bodies travel as base64 both ways.
export function httpFetch(request: HttpWireRequest): Promise<HttpWireReply> {
  return shellCommand<HttpWireReply>('http.fetch', { ...request })
}

export function httpCancel(id: number): Promise<void> {
  return shellCommand<null>('http.fetch_cancel', { id }).then(() => undefined)
}

export function convertFileSrc(path: string): string {
  return bridge().convertFileSrc(path)
}

export function hasBridge(): boolean {
  return typeof window !== 'undefined' && !!window.__velko
}

const emptyConfig: Readonly<PageConfig> = Object.freeze({
  cloudApiOrigin: '',
  cloudWsOrigin: '',
  storageOrigin: '',
  scanLoginOrigin: '',
  customerServiceUrl: '',
  iceServers: '',
})

// The build's settings as the host handed them over; empty texts outside the host (tests, a plain browser).
export function pageConfig(): Readonly<PageConfig> {
  const given = typeof window !== 'undefined' ? window.__velko?.config : undefined
  return given ? { ...emptyConfig, ...given } : emptyConfig
}
