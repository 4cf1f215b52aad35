import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cloudSocketUrl, createCloudSocket, handleMainSignal, installSocketAccount, setMainSignalHandler } from './socket'
import { configureCloud } from './settings'

class FakeSocket {
  static CONNECTING = 0
  static OPEN = 1
  static CLOSING = 2
  static CLOSED = 3
  static made: FakeSocket[] = []
  readyState = FakeSocket.CONNECTING
  sent: unknown[] = []
  onopen: (() => void) | null = null
  onclose: (() => void) | null = null
  onerror: (() => void) | null = null
  onmessage: ((event: { data: string }) => void) | null = null
  constructor(public url: string) {
    FakeSocket.made.push(this)
  }
  send(text: string) {
    this.sent.push(JSON.parse(text))
  }
  close() {
    this.readyState = FakeSocket.CLOSED
  }
  // What the server side does.
  accept() {
    this.readyState = FakeSocket.OPEN
    this.onopen?.()
  }
  drop() {
    this.readyState = FakeSocket.CLOSED
    this.onerror?.()
    this.onclose?.()
  }
  push(message: unknown) {
    this.onmessage?.({ data: typeof message === 'string' ? message : JSON.stringify(message) })
  }
}

let token = 'tok en'
const last = () => FakeSocket.made[FakeSocket.made.length - 1]

beforeEach(() => {
  vi.useFakeTimers()
  FakeSocket.made = []
  vi.stubGlobal('WebSocket', FakeSocket)
  configureCloud({ wsUrl: 'ws://api.test:9000/ws' })
  localStorage.setItem('velko_device_id', 'dev-1')
  token = 'tok en'
  installSocketAccount({ getToken: () => token, getUserId: () => 42 })
})

afterEach(() => {
  vi.unstubAllGlobals()
  vi.useRealTimers()
  setMainSignalHandler(null)
})

describe('connection', () => {
  it.each([
    ['ws://h/ws', 'ws://h/ws?token=a%2Bb&device_id=d%20e&platform=pc'],
    ['ws://h', 'ws://h/ws?token=a%2Bb&device_id=d%20e&platform=pc'],
    ['wss://h/', 'wss://h/ws?token=a%2Bb&device_id=d%20e&platform=pc'],
  ])('URL from %s', (base, url) => {
    expect(cloudSocketUrl(base, 'a+b', 'd e')).toBe(url)
  })

  it('opens nothing until connect, and one connection however often connect is called', () => {
    const socket = createCloudSocket(() => undefined)
    expect(socket.status()).toBe('disconnected')
    expect(FakeSocket.made.length).toBe(0)
    socket.connect()
    socket.connect()
    expect(FakeSocket.made.length).toBe(1)
    expect(socket.status()).toBe('connecting')
    expect(last().url).toBe('ws://api.test:9000/ws?token=tok%20en&device_id=dev-1&platform=pc')
  })

  it('pings every 30 s while open and calls onConnected at each open', () => {
    const onConnected = vi.fn()
    const socket = createCloudSocket(() => undefined, { onConnected })
    socket.connect()
    last().accept()
    expect(socket.status()).toBe('connected')
    expect(onConnected).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(29999)
    expect(last().sent).toEqual([])
    vi.advanceTimersByTime(1)
    vi.advanceTimersByTime(30000)
    expect(last().sent).toEqual([{ action: 'ping' }, { action: 'ping' }])
  })

  it('reconnects 3.5 s after a close with the token held at that moment', () => {
    const socket = createCloudSocket(() => undefined)
    socket.connect()
    last().accept()
    last().drop()
    expect(socket.status()).toBe('disconnected')
    token = 'renewed'
    vi.advanceTimersByTime(3499)
    expect(FakeSocket.made.length).toBe(1)
    vi.advanceTimersByTime(1)
    expect(FakeSocket.made.length).toBe(2)
    expect(last().url).toContain('token=renewed')
    // Failing attempts go on at the same pace.
    last().drop()
    vi.advanceTimersByTime(3500)
    expect(FakeSocket.made.length).toBe(3)
  })

  it('goes to "error" and retries when the connection cannot be created', () => {
    let fail = true
    vi.stubGlobal(
      'WebSocket',
      Object.assign(
        function (this: unknown, url: string) {
          if (fail) throw new Error('refused')
          return new FakeSocket(url)
        } as unknown as typeof FakeSocket,
        { CONNECTING: 0, OPEN: 1 },
      ),
    )
    const socket = createCloudSocket(() => undefined)
    socket.connect()
    expect(socket.status()).toBe('error')
    fail = false
    vi.advanceTimersByTime(3500)
    expect(FakeSocket.made.length).toBe(1)
  })

  it('after disconnect, the old socket\'s close neither reconnects nor stops a new connection\'s ping', () => {
    const socket = createCloudSocket(() => undefined)
    socket.connect()
    const old = last()
    old.accept()
    socket.disconnect()
    expect(socket.status()).toBe('disconnected')
    old.onclose?.()
    vi.advanceTimersByTime(10000)
    expect(FakeSocket.made.length).toBe(1)

    socket.connect()
    const fresh = last()
    fresh.accept()
    old.onclose?.()
    vi.advanceTimersByTime(30000)
    expect(fresh.sent).toEqual([{ action: 'ping' }])
    expect(socket.status()).toBe('connected')
  })

  it('drops what is sent while not connected', () => {
    const socket = createCloudSocket(() => undefined)
    socket.send({ action: 'subscribe', rooms: ['a'] })
    socket.connect()
    socket.send({ action: 'subscribe', rooms: ['b'] })
    last().accept()
    socket.send({ action: 'subscribe', rooms: ['c'] })
    expect(last().sent).toEqual([{ action: 'subscribe', rooms: ['c'] }])
  })
})

describe('an upgrade refused for the sign-in', () => {
  function withCheck(answer: () => Promise<boolean>) {
    const checks: string[] = []
    installSocketAccount({
      getToken: () => token,
      getUserId: () => 42,
      checkSignIn: () => {
        checks.push(token)
        return answer()
      },
    })
    return checks
  }

  it('asks the API about the token; a renewed token is used at the next attempt, 3.5 s on', async () => {
    const checks = withCheck(async () => {
      token = 'renewed'
      return true
    })
    const socket = createCloudSocket(() => undefined)
    socket.connect()
    last().drop()
    await vi.advanceTimersByTimeAsync(0)
    expect(checks).toEqual(['tok en'])
    expect(FakeSocket.made).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(3500)
    expect(FakeSocket.made).toHaveLength(2)
    expect(new URL(last().url).searchParams.get('token')).toBe('renewed')
    socket.disconnect()
  })

  it.each([
    // The API accepted the token: the socket service failed for another reason, asked again after a minute.
    { name: 'a token the API accepted', answer: true, attempts: 5, checks: 1 },
    // No answer (the network is down): the next failure asks again, one question at a time.
    { name: 'a token the API could not be asked about', answer: false, attempts: 3, checks: 3 },
  ])('$name', async ({ answer, attempts, checks: expected }) => {
    const checks = withCheck(async () => answer)
    const socket = createCloudSocket(() => undefined)
    socket.connect()
    for (let n = 1; n < attempts; n++) {
      last().drop()
      await vi.advanceTimersByTimeAsync(3500)
    }
    last().drop()
    await vi.advanceTimersByTimeAsync(0)
    expect(FakeSocket.made).toHaveLength(attempts)
    expect(checks).toHaveLength(expected)
    if (answer) {
      await vi.advanceTimersByTimeAsync(60000)
      last().drop()
      await vi.advanceTimersByTimeAsync(0)
      expect(checks).toHaveLength(2)
    }
    socket.disconnect()
  })

  it('a connection that opened and later closes asks nothing; neither does one closed on purpose', async () => {
    const checks = withCheck(async () => true)
    const socket = createCloudSocket(() => undefined)
    socket.connect()
    last().accept()
    last().drop()
    await vi.advanceTimersByTimeAsync(3500)
    socket.disconnect()
    last().drop()
    await vi.advanceTimersByTimeAsync(0)
    expect(checks).toEqual([])
  })
})

describe('routing', () => {
  const director = (type: string, data: unknown, from: unknown = 42) => ({
    action: 'message',
    scene: 'director',
    data: { type, data, from_user_id: from, platform: 'app' },
  })

  it.each([
    { name: 'not JSON', message: '{oops', to: [] },
    { name: 'init', message: { type: 'init', data: {} }, to: [] },
    { name: 'other typed kind', message: { type: 'orderPaid', data: { id: 1 } }, to: [['message', 'orderPaid', { id: 1 }]] },
    { name: 'typed with null data falls through and is ignored', message: { type: 'orderPaid', data: null }, to: [] },
    {
      name: 'typed with null data but a room',
      message: { type: 'x', data: null, action: 'push', scene: 'match' },
      to: [['message', 'match', {}]],
    },
    { name: 'typed webRTCMessage', message: { type: 'webRTCMessage', data: { sdp: 1 } }, to: [['webrtc', { sdp: 1 }]] },
    { name: 'typed main signal', message: { type: 'mainWebRTCMessage', data: { type: 'answer', from_user_id: '42' } }, to: [['main', { type: 'answer', from_user_id: '42' }]] },
    { name: 'main signal from another user', message: { type: 'mainWebRTCMessage', data: { from_user_id: 7 } }, to: [] },
    {
      name: 'director inner kind with sender added',
      message: director('addSceneMtr', { id: 5, platform: 'old', from_user_id: 1 }, 9),
      to: [['message', 'addSceneMtr', { id: 5, platform: 'app', from_user_id: 9 }]],
    },
    { name: 'director main signal', message: director('mainWebRTCMessage', { type: 'candidate', from_user_id: 42 }), to: [['main', { type: 'candidate', from_user_id: 42 }]] },
    { name: 'director webRTCMessage', message: director('webRTCMessage', { a: 1 }), to: [['webrtc', { a: 1, from_user_id: 42 }]] },
    {
      name: 'director webRTCMessage keeps its own sender',
      message: director('webRTCMessage', { type: 'offer', from_user_id: 2001 }, 7),
      to: [['webrtc', { type: 'offer', from_user_id: 2001 }]],
    },
    { name: 'director main signal takes the envelope sender', message: director('mainWebRTCMessage', { type: 'offer' }), to: [['main', { type: 'offer', from_user_id: 42 }]] },
    { name: 'director main signal from another user', message: director('mainWebRTCMessage', { type: 'offer' }, 7), to: [] },
    {
      name: 'director main signal claiming the own user inside another user\'s envelope',
      message: director('mainWebRTCMessage', { type: 'offer', from_user_id: 42 }, 7),
      to: [],
    },
    {
      name: 'director main signal takes the envelope sender over its own',
      message: director('mainWebRTCMessage', { type: 'candidate', from_user_id: 7 }),
      to: [['main', { type: 'candidate', from_user_id: 42 }]],
    },
    { name: 'director without inner type', message: { action: 'message', scene: 'director', data: null }, to: [] },
    { name: 'offline in another scene', message: { action: 'offline', scene: 'match_7', data: { u: 1 } }, to: [['message', 'match_7', { u: 1 }]] },
    { name: 'message without scene', message: { action: 'message', data: { u: 1 } }, to: [] },
    { name: 'pong', message: { action: 'pong', scene: 'x' }, to: [] },
    { name: 'subscribed', message: { action: 'subscribed', scene: 'x', data: {} }, to: [] },
    { name: 'other action in a scene', message: { action: 'switch', scene: 'live_3' }, to: [['message', 'live_3', {}]] },
    { name: 'other action without scene', message: { action: 'switch' }, to: [] },
  ])('$name', ({ message, to }) => {
    const seen: unknown[] = []
    setMainSignalHandler((signal) => seen.push(['main', signal]))
    const socket = createCloudSocket((type, data) => seen.push(['message', type, data]), {
      handleWebRtc: true,
      onWebRtcSignal: (data) => seen.push(['webrtc', data]),
    })
    socket.connect()
    last().accept()
    last().push(message)
    expect(seen).toEqual(to)
  })

  it.each([
    { own: 42, from: 42, taken: true },
    { own: 42, from: '42', taken: true },
    { own: 42, from: '0x2a', taken: false },
    { own: 42, from: ' 42', taken: false },
    { own: 42, from: [42], taken: false },
    { own: 42, from: 42.5, taken: false },
    // Nobody signed in: junk ids that read as 0 must not match.
    { own: 0, from: null, taken: false },
    { own: 0, from: '', taken: false },
    { own: 0, from: 0, taken: false },
    { own: 0, from: undefined, taken: false },
    { own: Number.NaN, from: Number.NaN, taken: false },
    { own: -3, from: -3, taken: false },
  ])('a main signal from $from with own id $own is taken: $taken', ({ own, from, taken }) => {
    installSocketAccount({ getToken: () => token, getUserId: () => own })
    const seen: unknown[] = []
    setMainSignalHandler((signal) => seen.push(signal))
    handleMainSignal({ type: 'offer', from_user_id: from })
    expect(seen).toHaveLength(taken ? 1 : 0)
  })

  it('leaves remote-control signalling alone unless asked to handle it', () => {
    const seen: unknown[] = []
    setMainSignalHandler((signal) => seen.push(signal))
    const socket = createCloudSocket((type) => seen.push(type))
    socket.connect()
    last().accept()
    last().push({ type: 'mainWebRTCMessage', data: { from_user_id: 42 } })
    last().push({ type: 'webRTCMessage', data: {} })
    expect(seen).toEqual([])
  })
})
