// The cloud's push channel: one self-reconnecting WebSocket per owner, with a ping every 30 seconds and a
// new attempt 3.5 seconds after each close. Messages are routed to the owner by type or by room. The URL
// carries the token, so it is never logged.
import { getDeviceId } from './device'
import { cloudSettings } from './settings'

export type CloudSocketStatus = 'disconnected' | 'connecting' | 'connected' | 'error'

export interface CloudSocket {
  connect(): void
  disconnect(): void
  send(message: unknown): void
  status(): CloudSocketStatus
}

export type SignalRecord = Record<string, unknown>

export interface CloudSocketOptions {
  handleWebRtc?: boolean // remote-control signalling goes to the main-signal handler
  onWebRtcSignal?: (data: SignalRecord) => void
  onConnected?: () => void
}

// What the socket reads from the window's account; installed with the account hooks.
export interface SocketAccount {
  getToken(): string
  getUserId(): number
  // Asks the REST API whether the held token is still good: true when it is (or was renewed); a refused
  // token is renewed there, or the sign-out follows, as after any 401.
  checkSignIn?(): Promise<boolean>
}

const PING_INTERVAL_MS = 30000
const RECONNECT_DELAY_MS = 3500
// After the API has accepted a token whose upgrades fail, the failures have another cause (the socket
// service is down): the token is asked about again only after this long.
const SIGN_IN_RECHECK_MS = 60000
const IGNORED_ACTIONS = new Set(['connected', 'pong', 'subscribed', 'unsubscribed', 'error'])

let account: SocketAccount = { getToken: () => '', getUserId: () => 0 }
let mainSignalHandler: ((signal: SignalRecord) => void) | null = null

export function installSocketAccount(next: SocketAccount): void {
  account = next
}

// The remote-control peer registers here for the phone's signalling.
export function setMainSignalHandler(handler: ((signal: SignalRecord) => void) | null): void {
  mainSignalHandler = handler
}

function isRecord(value: unknown): value is SignalRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

// A user id as the cloud sends it: a whole number, or its decimal digits as text.
function senderId(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isSafeInteger(value) ? value : undefined
  if (typeof value === 'string' && /^\d{1,15}$/.test(value)) return Number(value)
  return undefined
}

// Signalling from anyone but the signed-in user's own app is dropped; ids may arrive as text. Without a
// signed-in user (own id 0) nothing matches: null, "" and 0 would otherwise all read as 0.
export function handleMainSignal(signal: SignalRecord): void {
  const own = account.getUserId()
  if (!Number.isSafeInteger(own) || own <= 0) return
  if (senderId(signal.from_user_id) !== own) return
  mainSignalHandler?.(signal)
}

export function cloudSocketUrl(base: string, token: string, deviceId: string): string {
  const query = `token=${encodeURIComponent(token)}&device_id=${encodeURIComponent(deviceId)}&platform=pc`
  // The configured address already ends in "/ws".
  const address = /\/ws$/.test(base) ? base : `${base.replace(/\/+$/, '')}/ws`
  return `${address}${address.includes('?') ? '&' : '?'}${query}`
}

export function createCloudSocket(
  onMessage: (type: string, data: SignalRecord) => void,
  options: CloudSocketOptions = {},
): CloudSocket {
  let socket: WebSocket | null = null
  let current: CloudSocketStatus = 'disconnected'
  let stopped = false
  let pingTimer: ReturnType<typeof setInterval> | null = null
  let reconnectTimer: ReturnType<typeof setTimeout> | null = null
  let checking = false
  let accepted = { token: '', at: -Infinity }

  // A browser tells nothing of why an upgrade failed, and the cloud refuses an expired token at the
  // upgrade: without this the socket would retry the dead token every 3.5 s until some REST call renewed it.
  function checkSignIn(token: string): void {
    if (!token || checking || !account.checkSignIn || token !== account.getToken()) return
    if (accepted.token === token && Date.now() - accepted.at < SIGN_IN_RECHECK_MS) return
    checking = true
    account
      .checkSignIn()
      .then(
        (good) => {
          if (good && account.getToken() === token) accepted = { token, at: Date.now() }
        },
        () => undefined,
      )
      .finally(() => (checking = false))
  }

  function stopPing(): void {
    if (pingTimer !== null) clearInterval(pingTimer)
    pingTimer = null
  }

  function scheduleReconnect(): void {
    if (stopped || reconnectTimer !== null) return
    reconnectTimer = setTimeout(() => {
      reconnectTimer = null
      open()
    }, RECONNECT_DELAY_MS)
  }

  function routeDirector(data: unknown): void {
    const inner = isRecord(data) ? data : {}
    const innerData = isRecord(inner.data) ? inner.data : {}
    const type = typeof inner.type === 'string' ? inner.type : ''
    // In the room form the sender rides on the envelope; signal handlers read it from the signal itself.
    const signal = innerData.from_user_id === undefined ? { ...innerData, from_user_id: inner.from_user_id } : innerData
    if (type === 'mainWebRTCMessage') {
      // The envelope's sender is written by the cloud, the inner one by whoever sent the signal: the
      // remote-control check trusts the cloud's when there is one.
      const trusted = inner.from_user_id === undefined || inner.from_user_id === null ? signal : { ...innerData, from_user_id: inner.from_user_id }
      if (options.handleWebRtc) handleMainSignal(trusted)
    } else if (type === 'webRTCMessage') {
      options.onWebRtcSignal?.(signal)
    } else if (type) {
      onMessage(type, { ...innerData, from_user_id: inner.from_user_id, platform: inner.platform })
    }
  }

  function route(text: unknown): void {
    let message: unknown
    try {
      message = JSON.parse(String(text))
    } catch {
      return
    }
    if (!isRecord(message)) return
    if (typeof message.type === 'string' && message.type && isRecord(message.data)) {
      const { type, data } = message
      if (type === 'init') return
      if (type === 'mainWebRTCMessage') {
        if (options.handleWebRtc) handleMainSignal(data)
      } else if (type === 'webRTCMessage') {
        options.onWebRtcSignal?.(data)
      } else {
        onMessage(type, data)
      }
      return
    }
    const action = typeof message.action === 'string' ? message.action : ''
    const scene = typeof message.scene === 'string' ? message.scene : ''
    const data = isRecord(message.data) ? message.data : {}
    if (action === 'message' || action === 'offline') {
      if (scene === 'director') routeDirector(message.data)
      else if (scene) onMessage(scene, data)
      return
    }
    if (IGNORED_ACTIONS.has(action)) return
    if (scene) onMessage(scene, data)
  }

  function open(): void {
    if (socket && (socket.readyState === WebSocket.OPEN || socket.readyState === WebSocket.CONNECTING)) return
    current = 'connecting'
    const token = account.getToken()
    let opened = false
    let created: WebSocket
    try {
      created = new WebSocket(cloudSocketUrl(cloudSettings().wsUrl, token, getDeviceId()))
    } catch {
      socket = null
      current = 'error'
      scheduleReconnect()
      return
    }
    socket = created
    // Events of a socket that was replaced or closed on purpose change nothing.
    const live = () => socket === created
    created.onopen = () => {
      if (!live()) return
      opened = true
      current = 'connected'
      stopPing()
      pingTimer = setInterval(() => {
        if (live() && created.readyState === WebSocket.OPEN) created.send(JSON.stringify({ action: 'ping' }))
      }, PING_INTERVAL_MS)
      options.onConnected?.()
    }
    created.onerror = () => {
      if (live()) current = 'error'
    }
    created.onclose = () => {
      if (!live()) return
      socket = null
      stopPing()
      current = 'disconnected'
      scheduleReconnect()
      if (!opened) checkSignIn(token)
    }
    created.onmessage = (event: MessageEvent) => {
      if (live()) route(event.data)
    }
  }

  return {
    connect() {
      stopped = false
      open()
    },
    disconnect() {
      stopped = true
      if (reconnectTimer !== null) clearTimeout(reconnectTimer)
      reconnectTimer = null
      stopPing()
      const closing = socket
      socket = null
      current = 'disconnected'
      if (closing) {
        try {
          closing.close()
        } catch {
          // Already closed.
        }
      }
    },
    send(message) {
      if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message))
    },
    status() {
      return current
    },
  }
}
