import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { CloudSocket } from '@/cloud/socket'
import standinOffer from './fixtures/offer-standin.sdp?raw'
import { QUEUED_CALL_LIMIT_MS } from './control'
import { WebRTCPeer, type PeerConnectionCtor } from './peer'
import { createRemoteControl, RECONNECT_GRACE_MS, SOCKET_NOT_READY } from './session'
import { FakePeerConnection, fakeMedia, type FakeChannel } from './test-fakes'

const paths = { initConnection: '/init', exchangeIceCandidate: '/ice' }
const flush = () => new Promise((resolve) => setTimeout(resolve, 0))
const settle = async () => {
  for (let i = 0; i < 10; i++) await flush()
}

function setup(answers: Record<string, (args?: Record<string, unknown>) => unknown> = {}) {
  FakePeerConnection.created = []
  const calls: Array<[string, Record<string, unknown> | undefined]> = []
  const posts: Array<[string, unknown]> = []
  const emitted: Array<[string, unknown]> = []
  let frameHandler: ((payload: unknown) => void) | null = null
  let unlistened = 0
  const { media, canvases, decodes } = fakeMedia()
  let status: ReturnType<CloudSocket['status']> = 'connected'
  const socket = { connect() {}, disconnect() {}, send() {}, status: () => status } as CloudSocket
  const remote = createRemoteControl({
    host: {
      async invoke<T>(command: string, args?: Record<string, unknown>) {
        calls.push([command, args])
        const answer = answers[command]
        return (answer ? await answer(args) : null) as T
      },
      async listen(_event, handler) {
        frameHandler = handler
        return () => void unlistened++
      },
      async emitToAll(event, payload) {
        emitted.push([event, payload])
      },
    },
    post: async (path, body) => void posts.push([path, body]),
    paths,
    createPeer: (role) => new WebRTCPeer(role, { peerConnection: FakePeerConnection as unknown as PeerConnectionCtor }),
    media,
    noSourcesText: () => 'no sources',
  })
  remote.attachWssClient(socket)
  const pc = () => FakePeerConnection.created[FakePeerConnection.created.length - 1]
  let channel: FakeChannel | null = null
  const offer = async (from = 1001) => {
    remote.onMainSignal({ type: 'offer', from_user_id: from, data: { sdp: standinOffer, type: 'offer' } })
    await settle()
    channel = pc().openChannel()
    return channel
  }
  const ask = async (type: string, data?: unknown) => {
    channel!.receive(JSON.stringify({ type: 'text', data: JSON.stringify({ type, data }) }))
    await settle()
  }
  const replies = () => channel!.sent.map((m) => JSON.parse(JSON.parse(m).data))
  return {
    remote, calls, posts, emitted, canvases, decodes, pc, offer, ask, replies,
    setStatus: (next: typeof status) => (status = next),
    frame: (payload: unknown) => frameHandler?.(payload),
    unlistened: () => unlistened,
  }
}

const screen = { displayId: '1', id: 'screen:1', isScreen: true, name: '屏幕1', thumbnail: '' }
const windowSource = (n: number) => ({ displayId: '', id: `window:${n}`, isScreen: false, name: `w${n}`, thumbnail: '' })

afterEach(() => {
  vi.useRealTimers()
})

describe('signalling', () => {
  it('answers an offer with a fresh peer and posts the answer and the PC\'s candidates', async () => {
    const t = setup()
    await t.offer()
    expect(t.remote.current_user_id.value).toBe(1001)
    expect(t.remote.current_room_id.value).toBe('my_host')
    const [path, body] = t.posts[0] as [string, Record<string, unknown>]
    expect(path).toBe('/init')
    expect(Object.keys(body)).toEqual(['type', 'from_user_id', 'target_user_id', 'data'])
    expect(body).toMatchObject({ type: 'answer', from_user_id: 1001, target_user_id: 1001, data: { type: 'answer' } })
    // The placeholder is what the phone sees first.
    expect(t.pc().senders[0].track).toBe(t.canvases[0].stream.getTracks()[0])
    t.pc().gather({ candidate: 'candidate:1 1 udp 1 192.0.2.2 5000 typ host', sdpMid: null, sdpMLineIndex: null })
    expect(t.posts[1]).toEqual([
      '/ice',
      {
        type: 'candidate',
        from_user_id: 1001,
        target_user_id: 1001,
        iceData: { candidate: 'candidate:1 1 udp 1 192.0.2.2 5000 typ host', sdpMid: '', sdpMLineIndex: 0, usernameFragment: '' },
      },
    ])
  })

  it('ignores signals while the socket is not connected, and the own user\'s answers', async () => {
    const t = setup()
    await t.offer()
    t.setStatus('connecting')
    await t.remote.handleWssSignal({ type: 'candidate', from_user_id: 1001, iceData: { candidate: 'c' } })
    expect(() => t.remote.joinRoom()).toThrow(SOCKET_NOT_READY)
    t.setStatus('connected')
    const before = t.pc().remoteDescription
    await t.remote.handleWssSignal({ type: 'answer', from_user_id: 1001, data: { sdp: 'v=0' } })
    expect(t.pc().remoteDescription).toBe(before)
    await t.remote.handleWssSignal({ type: 'candidate', from_user_id: 1001, iceData: { candidate: 'c' } })
    expect(t.pc().added).toEqual([{ candidate: 'c' }])
  })

  it('closes the previous peer on a new offer: its tracks stop, the capture stops, its callbacks are ignored', async () => {
    const t = setup()
    const oldChannel = await t.offer()
    const old = t.pc()
    await t.ask('switch-float-window', { window_id: 'screen:1' })
    const oldShown = t.canvases.find((c) => c.label === 'shown')!
    const oldHandler = old.oniceconnectionstatechange
    await t.offer()
    await settle()
    expect(old.closed).toBe(true)
    expect(oldShown.stopped).toBe(true)
    expect(t.canvases[0].stopped).toBe(true)
    expect(t.calls.map(([c]) => c).slice(-1)).toEqual(['stop_window_capture'])
    // The old connection raising anything now changes nothing, and its channel clicks nothing.
    old.iceConnectionState = 'disconnected'
    oldHandler?.()
    expect(t.emitted).toEqual([])
    const calls = t.calls.length
    oldChannel.receive(JSON.stringify({ type: 'text', data: JSON.stringify({ type: 'click-screen', data: {} }) }))
    await settle()
    expect(t.calls.length).toBe(calls)
  })
})

describe('control requests', () => {
  it.each([
    ['three sources', () => [windowSource(1), windowSource(2), screen], 3],
    ['one screen', () => [screen], 1],
  ])('list %s, each with the count', async (_, list, count) => {
    const t = setup({ get_desktop_sources: list })
    await t.offer()
    await t.ask('get-all-windows-list')
    const sent = t.replies()
    expect(sent).toHaveLength(count)
    expect(sent.map((r) => r.data.count)).toEqual(Array(count).fill(count))
    expect(sent.map((r) => r.data.source)).toEqual(list())
  })

  it.each([
    ['an empty list', { get_desktop_sources: () => [] }, 'no sources'],
    ['a failed command', { get_desktop_sources: () => Promise.reject(new Error('grab failed')) }, 'grab failed'],
  ])('answer %s with one error', async (_, answers, error) => {
    const t = setup(answers)
    await t.offer()
    await t.ask('get-all-windows-list')
    expect(t.replies()).toEqual([{ type: 'get-all-windows-list-error', data: { error } }])
  })

  it('sends a source too large for one message without its thumbnail', async () => {
    const big = { ...windowSource(1), thumbnail: 'data:image/jpeg;base64,' + 'A'.repeat(70_000) }
    const t = setup({ get_desktop_sources: () => [big, screen] })
    await t.offer()
    await t.ask('get-all-windows-list')
    expect(t.replies().map((r) => r.data.source)).toEqual([{ ...big, thumbnail: '' }, screen])
  })

  it('switches to a source, streams it and goes back to the placeholder on close', async () => {
    const t = setup()
    await t.offer()
    await t.ask('switch-float-window', { window_id: 'screen:1' })
    expect(t.calls.map(([c, a]) => [c, a])).toEqual([
      ['stop_window_capture', undefined],
      ['start_window_capture', { windowId: 'screen:1', fps: 15 }],
    ])
    const shown = t.canvases.find((c) => c.label === 'shown')!
    const sender = t.pc().senders[0]
    expect(sender.track).toBe(shown.stream.getTracks()[0])
    expect(sender.applied.at(-1)).toMatchObject({ maxBitrate: 1_000_000, maxFramerate: 15 })
    await t.ask('close-float-window')
    await t.ask('close-float-window')
    expect(t.replies()).toEqual([
      { type: 'add-window-success', data: { window_id: 'screen:1' } },
      { type: 'close-float-window-success', message: '关闭悬浮窗口成功' },
    ])
    expect(shown.stopped).toBe(true)
    expect(sender.track).toBe(t.canvases[0].stream.getTracks()[0])
    expect(sender.applied.at(-1)).toMatchObject({ maxBitrate: 10_000, maxFramerate: 1 })
  })

  it('replies add-window-error when the capture cannot start', async () => {
    const t = setup({ start_window_capture: () => Promise.reject(new Error('bad id')) })
    await t.offer()
    await t.ask('switch-float-window', { window_id: 'window:9' })
    expect(t.replies()).toEqual([{ type: 'add-window-error', data: { window_id: 'window:9' } }])
    expect(t.canvases.find((c) => c.label === 'shown')!.stopped).toBe(true)
  })

  it.each([
    ['click-screen', { x_ratio: 0.5, y_ratio: 0.5, screen_id: 'screen:1', type: 'left' }, {}, 'click_screen', []],
    ['click-window', { x_ratio: 0.5, y_ratio: 0.5, window_id: 'window:1', window_ratio: 1, type: 'left' }, { click_window: () => true }, 'click_window',
      [{ type: 'click-window-success', message: '点击窗口成功' }]],
    ['click-window', { x_ratio: 0.5, y_ratio: 0.5, window_id: 'window:1', window_ratio: 1, type: 'left' }, { click_window: () => false }, 'click_window',
      [{ type: 'click-window-fail', message: '点击窗口失败' }]],
    ['scroll-window', { x_ratio: 0, y_ratio: 0, window_id: 'window:1', direction: 'up', distance: 1, window_ratio: 1 }, { scroll_window: () => true }, 'scroll_window',
      [{ type: 'scroll-window-success', message: '滚动窗口成功' }]],
    ['scroll-window', { x_ratio: 0, y_ratio: 0, window_id: 'screen:1', direction: 'up', distance: 1, window_ratio: 1 }, { scroll_screen: () => Promise.reject(new Error('x')) }, 'scroll_screen',
      [{ type: 'scroll-window-fail', message: '滚动窗口失败' }]],
  ])('%s calls the host and replies as it answered', async (request, data, answers, command, expected) => {
    const t = setup(answers as Record<string, () => unknown>)
    await t.offer()
    await t.ask(request, data)
    expect(t.calls).toEqual([[command, { args: data }]])
    expect(t.replies()).toEqual(expected)
  })

  it('runs a close only after the switch before it has started its capture', async () => {
    let startCapture!: () => void
    const t = setup({ start_window_capture: () => new Promise<void>((resolve) => (startCapture = resolve)) })
    await t.offer()
    await t.ask('switch-float-window', { window_id: 'screen:1' })
    await t.ask('close-float-window')
    expect(t.replies()).toEqual([])
    startCapture()
    await settle()
    expect(t.calls.map(([c]) => c)).toEqual(['stop_window_capture', 'start_window_capture', 'stop_window_capture'])
    expect(t.replies().map((r) => r.type)).toEqual(['add-window-success', 'close-float-window-success'])
  })
})

describe('connection state', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  })

  const run = async (ms = 0) => {
    await vi.advanceTimersByTimeAsync(ms)
  }

  async function streaming() {
    const t = setup()
    t.remote.onMainSignal({ type: 'offer', from_user_id: 1001, data: { sdp: standinOffer, type: 'offer' } })
    await run()
    const channel = t.pc().openChannel()
    channel.receive(JSON.stringify({ type: 'text', data: JSON.stringify({ type: 'switch-float-window', data: { window_id: 'screen:1' } }) }))
    await run()
    return t
  }

  it('applies the current mode\'s limits on a reconnect', async () => {
    const t = await streaming()
    t.pc().setIceState('connected')
    await run()
    expect(t.pc().senders[0].applied.at(-1)).toMatchObject({ maxBitrate: 1_000_000, maxFramerate: 15 })
    expect(t.remote.isConnected.value).toBe(true)
  })

  it('stops the capture when the phone stays away past the grace, not when it comes back', async () => {
    const t = await streaming()
    const stops = () => t.calls.filter(([c]) => c === 'stop_window_capture').length
    t.pc().setIceState('disconnected')
    expect(t.emitted).toEqual([['remoteCameraChanged', { state: 'disconnected' }]])
    await run(RECONNECT_GRACE_MS - 1000)
    t.pc().setIceState('connected')
    await run(RECONNECT_GRACE_MS)
    expect(stops()).toBe(1)
    t.pc().setIceState('disconnected')
    await run(RECONNECT_GRACE_MS)
    expect(stops()).toBe(2)
    expect(t.canvases.find((c) => c.label === 'shown')!.stopped).toBe(true)
  })

  it('forgets the open channel when the phone closes it', async () => {
    const t = setup()
    t.remote.onMainSignal({ type: 'offer', from_user_id: 1001, data: { sdp: standinOffer, type: 'offer' } })
    await run()
    const channel = t.pc().openChannel()
    t.pc().setIceState('connected')
    expect(t.remote.canSendMessage.value).toBe(true)
    channel.closeByPeer()
    expect(t.remote.isDataChannelOpen.value).toBe(false)
    expect(t.remote.canSendMessage.value).toBe(false)
  })

  it('still stops the capture on close when a host call before it never answers', async () => {
    const t = setup({ start_window_capture: () => new Promise(() => undefined) })
    t.remote.onMainSignal({ type: 'offer', from_user_id: 1001, data: { sdp: standinOffer, type: 'offer' } })
    await run()
    const channel = t.pc().openChannel()
    channel.receive(JSON.stringify({ type: 'text', data: JSON.stringify({ type: 'switch-float-window', data: { window_id: 'screen:1' } }) }))
    await run()
    t.remote.close()
    await run(QUEUED_CALL_LIMIT_MS)
    expect(t.calls.map(([c]) => c)).toEqual(['stop_window_capture', 'start_window_capture', 'stop_window_capture'])
  })

  it('closes everything on close and ignores the old peer after', async () => {
    const t = await streaming()
    const pc = t.pc()
    t.remote.close()
    await run()
    expect(pc.closed).toBe(true)
    expect(t.calls.at(-1)?.[0]).toBe('stop_window_capture')
    expect(t.canvases.every((c) => c.stopped)).toBe(true)
    expect(t.remote.connectionState.value).toBe('closed')
  })
})

describe('frames', () => {
  it('draws only while a source is shown, and after a slow decode the newest frame, not the ones between', async () => {
    const t = setup()
    const stop = t.remote.listenWebRTCMessage()
    await t.offer()
    t.frame({ frame: 'AAAA', window_id: 'screen:1', width: 0, height: 0 })
    expect(t.decodes).toHaveLength(0)
    await t.ask('switch-float-window', { window_id: 'screen:1' })
    t.frame({ frame: '' })
    for (const frame of ['f1', 'f2', 'f3']) t.frame({ frame, window_id: 'screen:1' })
    expect(t.decodes.map((d) => d.frame)).toEqual(['f1'])
    t.decodes[0].resolve()
    await settle()
    expect(t.decodes.map((d) => d.frame)).toEqual(['f1', 'f3'])
    t.decodes[1].reject(new Error('corrupt'))
    await settle()
    expect(t.canvases.find((c) => c.label === 'shown')!.drawn).toHaveLength(1)
    stop()
    expect(t.unlistened()).toBe(1)
  })

  it('stops a capture left running from before when it starts listening, once', async () => {
    const t = setup()
    t.remote.listenWebRTCMessage()
    t.remote.listenWebRTCMessage()
    await settle()
    expect(t.calls).toEqual([['stop_window_capture', undefined]])
  })

  it('unlistens a stop that came before the listener was in place', async () => {
    const t = setup()
    const stop = t.remote.listenWebRTCMessage()
    stop()
    await settle()
    expect(t.unlistened()).toBe(1)
  })
})
