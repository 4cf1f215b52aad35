import { afterEach, describe, expect, it, vi } from 'vitest'
import { heldCandidatesAtMost } from './remote-cameras'
import { createSourcesWorld, type SourcesWorld } from './sources-fixture'
import { settle } from './test-fakes'

const signalPath = '/user/live/remote/index/init-connection'
const srtPath = '/user/live/remote/index/srt-response'

async function cameraWorld(): Promise<SourcesWorld> {
  const world = await createSourcesWorld()
  world.routes.set(`POST ${signalPath}`, () => null)
  world.routes.set(`POST ${srtPath}`, () => null)
  return world
}

afterEach(() => {
  vi.restoreAllMocks()
})

const offer = (sdp: string, from: unknown = 2001) => ({ type: 'offer', from_user_id: from, data: { sdp } })
const candidate = (text: string, from: unknown = 2001) => ({ type: 'candidate', from_user_id: from, iceData: { candidate: text } })

describe('WebRTC cameras', () => {
  it('holds candidates until the source exists, then sends the offer and candidates in order', async () => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    for (const text of ['c1', 'c2', 'c3']) await world.signal(candidate(text))
    expect(world.actions).toEqual([{ cmd: 'source_add_webrtc', name: '远控机位[2001]' }])
    await world.answer('source_add_webrtc', true, { source_id: 5 })
    expect(world.sentSince(1)).toEqual([
      { cmd: 'webrtc_signal', source_id: 5, sdp: 'sdp-1' },
      { cmd: 'webrtc_signal', source_id: 5, candidate: 'c1' },
      { cmd: 'webrtc_signal', source_id: 5, candidate: 'c2' },
      { cmd: 'webrtc_signal', source_id: 5, candidate: 'c3' },
    ])
    // Later candidates go straight to the source.
    await world.signal(candidate('c4'))
    expect(world.actions.at(-1)).toEqual({ cmd: 'webrtc_signal', source_id: 5, candidate: 'c4' })
  })

  it('an offer to a source the console announced goes straight to it, once', async () => {
    const world = await cameraWorld()
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    await world.signal(offer('sdp-1'))
    expect(world.actions).toEqual([{ cmd: 'webrtc_signal', source_id: 9, sdp: 'sdp-1' }])
    await world.signal(offer('sdp-2'))
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_add_webrtc', name: '远控机位[2001]' })
  })

  it("a second offer after the announced source was used leaves the console's own source in the console", async () => {
    const world = await cameraWorld()
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    await world.signal(offer('sdp-1'))
    await world.signal(offer('sdp-2'))
    await world.answer('source_add_webrtc', true, { source_id: 10 })
    expect(world.sentSince(1)).toEqual([
      { cmd: 'source_add_webrtc', name: '远控机位[2001]' },
      { cmd: 'webrtc_signal', source_id: 10, sdp: 'sdp-2' },
    ])
    // The source the page made is its own: the next offer's source replaces it.
    await world.signal(offer('sdp-3'))
    await world.answer('source_add_webrtc', true, { source_id: 11 })
    expect(world.sentSince(3)).toEqual([
      { cmd: 'source_add_webrtc', name: '远控机位[2001]' },
      { cmd: 'source_remove', source_id: 10 },
      { cmd: 'webrtc_signal', source_id: 11, sdp: 'sdp-3' },
    ])
  })

  it('a relay replaces an announced source that an offer has used', async () => {
    const world = await cameraWorld()
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    await world.signal(offer('sdp-1'))
    await world.room('remoteRelayStart', { play_url: 'rtmp://p', pull_url: 'rtmp://q', stop_url: 'rtmp://s', from_user_id: 2001 })
    await world.answer('source_add_relay', true, { source_id: 12 })
    expect(world.sentSince(1)).toEqual([
      { cmd: 'source_add_relay', name: '远控机位[2001]', play_url: 'rtmp://p', pull_url: 'rtmp://q', stop_url: 'rtmp://s' },
      { cmd: 'source_remove', source_id: 9 },
    ])
  })

  it('a second offer makes a new source and removes the one it replaces', async () => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    await world.answer('source_add_webrtc', true, { source_id: 5 })
    await world.signal(offer('sdp-2'))
    await world.answer('source_add_webrtc', true, { source_id: 6 })
    expect(world.sentSince(2)).toEqual([
      { cmd: 'source_add_webrtc', name: '远控机位[2001]' },
      { cmd: 'source_remove', source_id: 5 },
      { cmd: 'webrtc_signal', source_id: 6, sdp: 'sdp-2' },
    ])
    // The console's answer for the old source has no camera left to go to.
    await world.event('webrtc_signal', { source_id: 5, sdp: 'answer-old' })
    await world.event('webrtc_signal', { source_id: 6, sdp: 'answer-new' })
    expect(world.posts(signalPath)).toEqual([
      { type: 'answer', from_user_id: 1001, target_user_id: 2001, data: { sdp: 'answer-new', type: 'answer' } },
    ])
  })

  it('an offer while the add is in flight replaces the held one instead of adding twice', async () => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    await world.signal(candidate('old'))
    await world.signal(offer('sdp-2'))
    await world.signal(candidate('new'))
    expect(world.cmds()).toEqual(['source_add_webrtc'])
    await world.answer('source_add_webrtc', true, { source_id: 5 })
    expect(world.sentSince(1)).toEqual([
      { cmd: 'webrtc_signal', source_id: 5, sdp: 'sdp-2' },
      { cmd: 'webrtc_signal', source_id: 5, candidate: 'new' },
    ])
  })

  it('a candidate sent while a second offer is waiting for its source goes to the new source', async () => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    await world.answer('source_add_webrtc', true, { source_id: 5 })
    await world.signal(offer('sdp-2'))
    await world.signal(candidate('c'))
    await world.answer('source_add_webrtc', true, { source_id: 6 })
    expect(world.sentSince(2)).toEqual([
      { cmd: 'source_add_webrtc', name: '远控机位[2001]' },
      { cmd: 'source_remove', source_id: 5 },
      { cmd: 'webrtc_signal', source_id: 6, sdp: 'sdp-2' },
      { cmd: 'webrtc_signal', source_id: 6, candidate: 'c' },
    ])
  })

  it('a source the console announced stays in the console when an add made before the announcement binds the camera', async () => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    await world.answer('source_add_webrtc', true, { source_id: 6 })
    expect(world.sentSince(1)).toEqual([{ cmd: 'webrtc_signal', source_id: 6, sdp: 'sdp-1' }])
    // The camera now uses its own source: the next offer makes another, not a signal to either.
    await world.signal(offer('sdp-2'))
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_add_webrtc', name: '远控机位[2001]' })
  })

  it.each([
    { name: 'within the wait for its result', waitedMs: 4999, adds: 1 },
    { name: 'after the wait for its result', waitedMs: 5000, adds: 2 },
  ])('an add the console never answers holds back a new offer only $name', async ({ waitedMs, adds }) => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    world.clock.now += waitedMs
    await world.signal(offer('sdp-2'))
    expect(world.cmds()).toEqual(Array(adds).fill('source_add_webrtc'))
  })

  it('holds candidates only for a camera whose offer waits, and only so many', async () => {
    const world = await cameraWorld()
    await world.signal(candidate('stray', 3003))
    await world.signal(offer('sdp-1'))
    for (let n = 0; n < heldCandidatesAtMost + 5; n++) await world.signal(candidate(`c${n}`))
    await world.signal(offer('sdp-x', 3003))
    await world.answer('source_add_webrtc', true, { source_id: 7 })
    const sent = world.actions.filter((action) => action.cmd === 'webrtc_signal' && action.source_id === 7)
    expect(sent.map((action) => action.candidate ?? action.sdp)).toEqual(['sdp-x'])
    const first = world.numbers[world.actions.findIndex((action) => action.cmd === 'source_add_webrtc')]
    world.result(first, true, { source_id: 8 })
    await settle()
    const toFirst = world.actions.filter((action) => action.source_id === 8)
    expect(toFirst.map((action) => action.candidate ?? action.sdp)).toEqual([
      'sdp-1',
      ...Array.from({ length: heldCandidatesAtMost }, (_, n) => `c${n}`),
    ])
  })

  it.each([
    { name: 'a sender that is not a positive integer', data: offer('x', 'abc') },
    { name: 'a fractional sender', data: offer('x', 20.5) },
    { name: 'an offer without SDP', data: { type: 'offer', from_user_id: 2001, data: {} } },
  ])('ignores $name', async ({ data }) => {
    const world = await cameraWorld()
    await world.signal(data)
    expect(world.actions).toEqual([])
  })

  it('takes no signalling while the cloud socket is down', async () => {
    const world = await cameraWorld()
    world.context.state.socket?.disconnect()
    await world.signal(offer('sdp-1'))
    expect(world.actions).toEqual([])
  })

  it('a failed add keeps the held offer for the next try; a failed send drops it', async () => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    await world.answer('source_add_webrtc', false, {}, 'no decoder')
    world.failSends.add('source_add_webrtc')
    await world.signal(offer('sdp-2'))
    world.failSends.clear()
    await world.signal(offer('sdp-3'))
    await world.answer('source_add_webrtc', true, { source_id: 8 })
    expect(world.actions.at(-1)).toEqual({ cmd: 'webrtc_signal', source_id: 8, sdp: 'sdp-3' })
  })
})

describe('SRT cameras', () => {
  it.each([
    {
      name: 'rendezvous without the phone address answers at once',
      request: { mode: 'rendezvous' },
      response: { status: 'error', message: '手机端公网地址缺失，无法打洞' },
      sent: [],
    },
    {
      name: 'a failed send',
      request: {},
      failSend: true,
      response: { status: 'error', message: '远程主机 SRT 收流启动失败' },
      sent: [],
    },
    {
      name: 'a failed result with its error',
      request: {},
      result: { ok: false, data: {}, error: '端口被占用' },
      response: { status: 'error', message: '端口被占用' },
    },
    {
      name: 'a result without data',
      request: {},
      result: { ok: true, data: {} },
      response: { status: 'error', message: '远程主机 SRT 收流启动失败' },
    },
    {
      name: 'a result without a port',
      request: {},
      result: { ok: true, data: { source_id: 4, host: '10.0.0.2' } },
      response: { status: 'error', message: '远程主机未提供有效 SRT 地址' },
    },
    {
      name: 'listener mode is answered as caller',
      request: {},
      result: { ok: true, data: { source_id: 4, host: '10.0.0.2', port: 9000 } },
      response: { host: '10.0.0.2', port: 9000, mode: 'caller' },
    },
    {
      name: 'rendezvous behind a symmetric NAT warns for 5 s and still answers',
      request: { mode: 'rendezvous', public_addr: '1.2.3.4:5000' },
      result: { ok: true, data: { source_id: 4, host: '5.6.7.8', port: 9000, mode: 'rendezvous', nat: 'symmetric' } },
      response: { host: '5.6.7.8', port: 9000, mode: 'rendezvous', nat: 'symmetric' },
      toast: {
        theme: 'warning',
        text: '机位 2001 当前网络为对称型 NAT（symmetric），P2P 打洞大概率失败。建议调整网络（如切换到移动热点/路由器开启端口映射）后再推流。',
        durationMs: 5000,
      },
    },
    {
      name: 'rendezvous through an open NAT says so for 3 s',
      request: { mode: 'rendezvous', public_addr: '1.2.3.4:5000' },
      result: { ok: true, data: { source_id: 4, host: '5.6.7.8', port: 9000, mode: 'rendezvous', nat: 'nonsymmetric' } },
      response: { host: '5.6.7.8', port: 9000, mode: 'rendezvous', nat: 'nonsymmetric' },
      toast: { theme: 'success', text: '机位 2001 网络可打洞（非对称 NAT），正在建立直连…', durationMs: 3000 },
    },
  ])('$name', async ({ request, failSend, result, response, toast, sent }) => {
    const world = await cameraWorld()
    if (failSend) world.failSends.add('source_add_srt')
    await world.room('srtStreamRequest', { ...request, from_user_id: 2001 })
    if (sent) expect(world.actions).toEqual(sent)
    if (result) await world.answer('source_add_srt', result.ok, result.data, result.error)
    expect(world.posts(srtPath)).toEqual([
      { type: 'srtStreamResponse', from_user_id: 1001, target_user_id: 2001, data: response },
    ])
    expect(world.toasts).toEqual(toast ? [toast] : [])
  })

  it.each(['file:///etc/passwd', '1.2.3.4', 'javascript:x'])(
    'a rendezvous request with the phone address %j is answered as one without, and logged',
    async (address) => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined)
      const world = await cameraWorld()
      await world.room('srtStreamRequest', { mode: 'rendezvous', public_addr: address, from_user_id: 2001 })
      expect(world.actions).toEqual([])
      expect(world.posts(srtPath)).toEqual([
        { type: 'srtStreamResponse', from_user_id: 1001, target_user_id: 2001, data: { status: 'error', message: '手机端公网地址缺失，无法打洞' } },
      ])
      expect(warn).toHaveBeenCalledTimes(1)
    },
  )

  it('asks the console for a rendezvous source with the phone address', async () => {
    const world = await cameraWorld()
    await world.room('srtStreamRequest', { mode: 'rendezvous', public_addr: '1.2.3.4:5000', from_user_id: '2001' })
    expect(world.actions).toEqual([
      { cmd: 'source_add_srt', name: '远控机位[2001]', mode: 'rendezvous', phone_addr: '1.2.3.4:5000' },
    ])
  })

  it('a request still waiting when the console leaves is answered with the failure', async () => {
    const world = await cameraWorld()
    await world.room('srtStreamRequest', { from_user_id: 2001 })
    world.context.state.consoleConnected = false
    await world.context.sources.stopAll()
    expect(world.posts(srtPath)).toEqual([
      { type: 'srtStreamResponse', from_user_id: 1001, target_user_id: 2001, data: { status: 'error', message: '远程主机 SRT 收流启动失败' } },
    ])
  })
})

describe('relayed cameras and removed sources', () => {
  const relayStart = { play_url: 'rtmp://p', pull_url: 'rtmp://q', stop_url: 'rtmp://s', from_user_id: 2001 }

  it('a relay replaces an announced source, and a relay stop removes the relay', async () => {
    const world = await cameraWorld()
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    await world.room('remoteRelayStart', relayStart)
    expect(world.actions).toEqual([
      { cmd: 'source_remove', source_id: 9 },
      { cmd: 'source_add_relay', name: '远控机位[2001]', play_url: 'rtmp://p', pull_url: 'rtmp://q', stop_url: 'rtmp://s' },
    ])
    await world.answer('source_add_relay', true, { source_id: 12 })
    await world.room('remoteRelayStop', { from_user_id: 2001 })
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_remove', source_id: 12 })
    // The camera has no source left: a new offer adds one instead of signalling the removed relay.
    await world.signal(offer('sdp'))
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_add_webrtc', name: '远控机位[2001]' })
  })

  it('a relay replacing a WebRTC source removes it and drops held signalling', async () => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    await world.answer('source_add_webrtc', true, { source_id: 5 })
    await world.room('remoteRelayStart', relayStart)
    await world.answer('source_add_relay', true, { source_id: 12 })
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_remove', source_id: 5 })
  })

  it.each([{ missing: 'play_url' }, { missing: 'pull_url' }, { missing: 'stop_url' }])(
    'a relay start without $missing does nothing',
    async ({ missing }) => {
      const world = await cameraWorld()
      await world.room('remoteRelayStart', { ...relayStart, [missing]: '' })
      expect(world.actions).toEqual([])
    },
  )

  it.each([
    { play_url: 'file:///etc/passwd' },
    { pull_url: 'javascript:x' },
    { stop_url: 'rtmp://host:99999/x' },
    { play_url: 'rtmp://a/b\nc' },
  ])('a relay start with %j sends nothing, keeps the announced source and is logged', async (bad) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    const world = await cameraWorld()
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    await world.room('remoteRelayStart', { ...relayStart, ...bad })
    expect(world.actions).toEqual([])
    expect(warn).toHaveBeenCalledTimes(1)
    expect(String(warn.mock.calls[0][0])).toContain(Object.keys(bad)[0])
    await world.signal(offer('sdp'))
    expect(world.actions).toEqual([{ cmd: 'webrtc_signal', source_id: 9, sdp: 'sdp' }])
  })

  it('a relay start with a 70 KB address sends nothing and is logged once', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    const world = await cameraWorld()
    await world.room('remoteRelayStart', { ...relayStart, pull_url: `rtmp://a/${'q'.repeat(70_000)}` })
    expect(world.actions).toEqual([])
    expect(warn).toHaveBeenCalledTimes(1)
    expect(String(warn.mock.calls[0][0])).toContain('pull_url')
  })

  it('a relay whose result comes after an announcement replaces the announced source', async () => {
    const world = await cameraWorld()
    await world.room('remoteRelayStart', relayStart)
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    await world.answer('source_add_relay', true, { source_id: 12 })
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_remove', source_id: 9 })
  })

  it('removal of an old source forgets only it; removal of the current one frees the camera', async () => {
    const world = await cameraWorld()
    await world.signal(offer('sdp-1'))
    await world.answer('source_add_webrtc', true, { source_id: 5 })
    await world.signal(offer('sdp-2'))
    await world.answer('source_add_webrtc', true, { source_id: 6 })
    await world.event('source_removed', { source_id: 5 })
    await world.signal(candidate('c'))
    expect(world.actions.at(-1)).toEqual({ cmd: 'webrtc_signal', source_id: 6, candidate: 'c' })
    await world.event('source_removed', { source_id: 6 })
    await world.signal(candidate('d'))
    expect(world.actions.at(-1)).toEqual({ cmd: 'webrtc_signal', source_id: 6, candidate: 'c' })
  })

  it('an announcement for a camera forgets the reverse entry of its previous source', async () => {
    const world = await cameraWorld()
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 10 })
    await world.event('webrtc_signal', { source_id: 9, sdp: 'a' })
    await world.event('webrtc_signal', { source_id: 10, sdp: 'b' })
    expect(world.posts(signalPath)).toEqual([
      { type: 'answer', from_user_id: 1001, target_user_id: 2001, data: { sdp: 'b', type: 'answer' } },
    ])
  })

  it('the console leaving forgets every camera source', async () => {
    const world = await cameraWorld()
    await world.event('remote_camera_source', { camera_id: 2001, source_id: 9 })
    world.context.state.consoleConnected = false
    await world.context.sources.stopAll()
    world.context.state.consoleConnected = true
    await world.signal(offer('sdp'))
    expect(world.actions).toEqual([{ cmd: 'source_add_webrtc', name: '远控机位[2001]' }])
  })
})
