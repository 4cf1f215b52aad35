import { afterEach, describe, expect, it, vi } from 'vitest'
import { createSourcesWorld, showScenes, type SourcesWorld } from './sources-fixture'
import { FakeFailure, settle } from './test-fakes'
import type { JsonRecord } from './types'

const relayStart = '/user/plaza/relay/start'
const cameraEnd = (record: number) => `/user/plaza/relay/record/${record}/camera-end`
const relayEnd = (record: number) => `/user/plaza/relay/record/${record}/end`

const plazaCamera = (camera: number, plazaId: unknown = 31, extra: JsonRecord = {}) => ({
  deviceId: `plaza:${camera}`,
  plazaId,
  ...extra,
})
const stream = (name: string, url: string, extra: JsonRecord = {}) => ({ deviceId: `stream:${name}`, streamUrl: url, ...extra })

function startReply(record: number, extra: JsonRecord = {}): JsonRecord {
  return {
    needPay: false,
    camera: { playUrl: 'rtmp://play', pullUrl: 'rtmp://pull', stopUrl: 'rtmp://stop', recordId: record, bitrateKbps: 2500 },
    ...extra,
  }
}

afterEach(() => {
  vi.restoreAllMocks()
})

async function plazaWorld(reply: (body: JsonRecord) => unknown = () => startReply(501)): Promise<SourcesWorld> {
  const world = await createSourcesWorld()
  world.routes.set(`POST ${relayStart}`, (body) => reply(body as JsonRecord))
  for (const record of [501, 502]) {
    world.routes.set(`POST ${cameraEnd(record)}`, () => null)
    world.routes.set(`POST ${relayEnd(record)}`, () => null)
  }
  return world
}

async function reconcile(world: SourcesWorld): Promise<void> {
  await world.context.sources.reconcilePlazaRelays(world.context.state.scenes)
}

describe('wanted plaza relays', () => {
  it.each([
    { name: 'the same camera in both scenes starts once, the later material naming its plaza', editing: [plazaCamera(3101, 30)], output: [plazaCamera(3101, 31)], starts: [{ plazaId: 31, cameraId: 3101, matchId: 0 }] },
    { name: 'hidden materials are not wanted', editing: [plazaCamera(3101, 31, { status: 0 })], output: [], starts: [] },
    { name: 'a zero plaza id is not wanted', editing: [plazaCamera(3101, 0)], output: [], starts: [] },
    { name: 'a camera id that is not a positive integer is not wanted', editing: [{ deviceId: 'plaza:0', plazaId: 31 }, { deviceId: 'plaza:x', plazaId: 31 }], output: [], starts: [] },
    { name: 'other device kinds are not wanted', editing: [{ deviceId: 'remote:3101', plazaId: 31 }], output: [], starts: [] },
  ])('$name', async ({ editing, output, starts }) => {
    const world = await plazaWorld()
    showScenes(world, editing, output)
    await reconcile(world)
    expect(world.posts(relayStart)).toEqual(starts)
  })

  it('starts a relay source with the reply fields taken from the camera first, then the top level', async () => {
    const world = await plazaWorld(() => ({
      needPay: false,
      camera: { playUrl: 'rtmp://play', recordId: 502 },
      pullUrl: 'rtmp://pull',
      stopUrl: 'rtmp://stop',
      recordId: 999,
      bitrateKbps: 1800,
    }))
    world.context.state.currentMatchId = 77
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    expect(world.posts(relayStart)).toEqual([{ plazaId: 31, cameraId: 3101, matchId: 77 }])
    expect(world.actions).toEqual([
      { cmd: 'source_add_relay', name: '广场机位[3101]', play_url: 'rtmp://play', pull_url: 'rtmp://pull', stop_url: 'rtmp://stop' },
    ])
    await world.answer('source_add_relay', true, { source_id: 40 })
    world.clock.now += 65_400
    showScenes(world, [])
    await reconcile(world)
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_remove', source_id: 40 })
    expect(world.posts(cameraEnd(502))).toEqual([{ cameraId: 3101, durationSec: 65, bitrateKbps: 1800 }])
    expect(world.posts(relayEnd(502))).toEqual([{}])
  })

  it.each([
    { pulledMs: 65_400, durationSec: 65 },
    { pulledMs: 65_600, durationSec: 66 },
  ])('a pull of $pulledMs ms is reported as $durationSec s', async ({ pulledMs, durationSec }) => {
    const world = await plazaWorld()
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    await world.answer('source_add_relay', true, { source_id: 40 })
    world.clock.now += pulledMs
    showScenes(world, [])
    await reconcile(world)
    expect(world.posts(cameraEnd(501))).toEqual([{ cameraId: 3101, durationSec, bitrateKbps: 2500 }])
  })

  it('a relay not yet wanted again is not restarted while active', async () => {
    const world = await plazaWorld()
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    await reconcile(world)
    expect(world.posts(relayStart)).toHaveLength(1)
  })
})

describe('plaza relay starts that go no further', () => {
  it.each([
    { name: 'unpaid', reply: startReply(501, { needPay: true }), toast: ['warning', '广场机位 3101 转播费未支付，暂不拉流'] },
    { name: 'without a pull address', reply: { ...startReply(501), camera: { playUrl: 'rtmp://play', recordId: 501, bitrateKbps: 2500 } }, toast: undefined },
    { name: 'unpaid by the top level although the camera says paid', reply: startReply(501, { needPay: true, camera: { ...(startReply(501).camera as JsonRecord), needPay: false } }), toast: ['warning', '广场机位 3101 转播费未支付，暂不拉流'] },
    { name: 'with a file play address', reply: { ...startReply(501), camera: { ...(startReply(501).camera as JsonRecord), playUrl: 'file:///etc/passwd' } }, toast: undefined, logged: true },
    { name: 'with a script stop address', reply: { ...startReply(501), camera: { ...(startReply(501).camera as JsonRecord), stopUrl: 'javascript:x' } }, toast: undefined, logged: true },
    { name: 'with a 70 KB play address', reply: { ...startReply(501), camera: { ...(startReply(501).camera as JsonRecord), playUrl: `rtmp://play/${'p'.repeat(70_000)}` } }, toast: undefined, logged: true },
  ])('$name: no source, and the opened record is closed', async ({ reply, toast, logged }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    const world = await plazaWorld(() => reply)
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    expect(world.actions).toEqual([])
    expect(world.toasts.map((t) => [t.theme, t.text])).toEqual(toast ? [toast] : [])
    expect(world.posts(cameraEnd(501))).toEqual([{ cameraId: 3101, durationSec: 0, bitrateKbps: 2500 }])
    expect(world.posts(relayEnd(501))).toEqual([{}])
    expect(warn).toHaveBeenCalledTimes(logged ? 1 : 0)
  })

  it('a camera flag saying unpaid does not hold back a relay the top level says is paid', async () => {
    const world = await plazaWorld(() => startReply(501, { needPay: false, camera: { ...(startReply(501).camera as JsonRecord), needPay: true } }))
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    expect(world.cmds()).toEqual(['source_add_relay'])
    expect(world.toasts).toEqual([])
  })

  it('a start the scenes stopped wanting during its cloud call closes its record and adds nothing', async () => {
    let release: () => void = () => undefined
    const world = await plazaWorld(() => new Promise((resolve) => (release = () => resolve(startReply(501)))))
    showScenes(world, [plazaCamera(3101)])
    const first = reconcile(world)
    showScenes(world, [])
    await reconcile(world)
    release()
    await first
    expect(world.actions).toEqual([])
    expect(world.posts(relayEnd(501))).toEqual([{}])
  })

  it('a failed cloud start says so and a later reconcile tries again', async () => {
    let fail = true
    const world = await plazaWorld(() => {
      if (fail) throw new FakeFailure(500, 'busy')
      return startReply(501)
    })
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    expect(world.toasts.map((t) => t.text)).toEqual(['广场机位 3101 拉流失败，请重试'])
    fail = false
    await reconcile(world)
    expect(world.cmds()).toEqual(['source_add_relay'])
  })

  it.each([
    { name: 'a failed add result', failSend: false },
    { name: 'a failed send', failSend: true },
  ])('$name stops the relay and reports it', async ({ failSend }) => {
    const world = await plazaWorld()
    if (failSend) world.failSends.add('source_add_relay')
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    if (!failSend) await world.answer('source_add_relay', false, {}, 'pull failed')
    expect(world.posts(relayEnd(501))).toEqual([{}])
    if (failSend) expect(world.toasts.map((t) => t.text)).toEqual(['广场机位 3101 拉流失败，请重试'])
  })

  it('a result for a relay stopped meanwhile removes the source it made', async () => {
    const world = await plazaWorld()
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    showScenes(world, [])
    await reconcile(world)
    await world.answer('source_add_relay', true, { source_id: 40 })
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_remove', source_id: 40 })
    expect(world.posts(relayEnd(501))).toHaveLength(1)
  })

  it('the console removing a relay source reports the relay ended, and a reconcile starts it again', async () => {
    const world = await plazaWorld()
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    await world.answer('source_add_relay', true, { source_id: 40 })
    await world.event('source_removed', { source_id: 40 })
    expect(world.posts(relayEnd(501))).toEqual([{}])
    expect(world.cmds()).not.toContain('source_remove')
    await reconcile(world)
    expect(world.posts(relayStart)).toHaveLength(2)
  })

  it('the console leaving reports every relay, and reconciles do nothing until it is back', async () => {
    const world = await plazaWorld()
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    world.context.state.consoleConnected = false
    await world.context.sources.stopAll()
    expect(world.posts(relayEnd(501))).toEqual([{}])
    // Its endings may run while the account is leaving: quiet, and bounded by the sign-out's time-out.
    const reports = world.restCalls.filter((call) => call.path === cameraEnd(501) || call.path === relayEnd(501))
    expect(reports.map((call) => call.options)).toEqual([
      { quiet: true, timeoutMs: 5000, forAccount: 0 },
      { quiet: true, timeoutMs: 5000, forAccount: 0 },
    ])
    await reconcile(world)
    expect(world.posts(relayStart)).toHaveLength(1)
  })

  it("a relay's end leaves with its pull time, not after the pull time's reply", async () => {
    const world = await plazaWorld()
    showScenes(world, [plazaCamera(3101)])
    await reconcile(world)
    // A cloud that never answers the pull time.
    world.routes.set(`POST ${cameraEnd(501)}`, () => new Promise(() => undefined))
    void world.context.sources.stopAll()
    await settle(20)
    expect(world.posts(cameraEnd(501))).toHaveLength(1)
    expect(world.posts(relayEnd(501))).toEqual([{}])
  })
})

describe('live streams', () => {
  async function reconcileStreams(world: SourcesWorld): Promise<void> {
    await world.context.sources.reconcileLiveStreams(world.context.state.scenes)
  }

  it('adds the first material of each stream from the editing scene, then the output scene', async () => {
    const world = await createSourcesWorld()
    showScenes(
      world,
      [stream('cam1', 'https://a/1.m3u8'), stream('cam1', 'https://b/1.m3u8'), stream('bad', 'file:///etc/passwd'), stream('off', 'https://c', { status: 0 })],
      [stream('cam1', 'https://c/1.m3u8'), stream('cam2', 'http://d/2.m3u8')],
    )
    await reconcileStreams(world)
    expect(world.actions).toEqual([
      { cmd: 'source_add_hls', name: '直播流[cam1]', url: 'https://a/1.m3u8' },
      { cmd: 'source_add_hls', name: '直播流[cam2]', url: 'http://d/2.m3u8' },
    ])
  })

  it.each([
    { name: 'a line break with a forged log line', url: 'http://host/live\n[Director] source_remove id=1' },
    { name: 'a tab', url: 'http://host/li\tve' },
    { name: 'a carriage return', url: 'http://host/live\r.m3u8' },
    { name: 'a length of 70 KB', url: `https://host/live/${'a'.repeat(70_000)}.m3u8` },
    { name: 'a stream scheme the console does not pull', url: 'rtmp://host/live' },
  ])('a stream address with $name is not sent, and its refusal is logged once on one line', async ({ url }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    const world = await createSourcesWorld()
    showScenes(world, [stream('cam1', url), stream('cam2', 'https://a/2.m3u8')])
    await reconcileStreams(world)
    await reconcileStreams(world)
    expect(world.actions).toEqual([{ cmd: 'source_add_hls', name: '直播流[cam2]', url: 'https://a/2.m3u8' }])
    expect(warn).toHaveBeenCalledTimes(1)
    const line = String(warn.mock.calls[0][0])
    expect(line).toMatch(/^\[live\] refused streamUrl: /)
    expect(line).not.toMatch(/[\n\r\t]/)
    expect(line.length).toBeLessThan(250)
  })

  it.each([
    { name: 'a material deleted before the console answered', next: [] as JsonRecord[], restart: false },
    { name: 'a stream whose address changed before the console answered', next: [stream('cam1', 'https://b/1.m3u8')], restart: true },
  ])('$name: the new source is removed when its result comes', async ({ next, restart }) => {
    const world = await createSourcesWorld()
    showScenes(world, [stream('cam1', 'https://a/1.m3u8')])
    await reconcileStreams(world)
    const first = world.numberOf('source_add_hls')
    showScenes(world, next)
    await reconcileStreams(world)
    world.result(first, true, { source_id: 50 })
    await world.releaseAnswers()
    expect(world.actions).toContainEqual({ cmd: 'source_remove', source_id: 50 })
    expect(world.cmds().filter((cmd) => cmd === 'source_add_hls')).toHaveLength(restart ? 2 : 1)
  })

  it('a changed address of an active stream makes its source again', async () => {
    const world = await createSourcesWorld()
    showScenes(world, [stream('cam1', 'https://a/1.m3u8')])
    await reconcileStreams(world)
    await world.answer('source_add_hls', true, { source_id: 50 })
    showScenes(world, [stream('cam1', 'https://b/1.m3u8')])
    await reconcileStreams(world)
    expect(world.sentSince(1)).toEqual([
      { cmd: 'source_remove', source_id: 50 },
      { cmd: 'source_add_hls', name: '直播流[cam1]', url: 'https://b/1.m3u8' },
    ])
  })

  it('a source the console removed is added again by the next reconcile', async () => {
    const world = await createSourcesWorld()
    showScenes(world, [stream('cam1', 'https://a/1.m3u8')])
    await reconcileStreams(world)
    await world.answer('source_add_hls', true, { source_id: 50 })
    await reconcileStreams(world)
    await world.event('source_removed', { source_id: 50 })
    await reconcileStreams(world)
    expect(world.cmds()).toEqual(['source_add_hls', 'source_add_hls'])
  })

  it('the console leaving removes every stream and forgets those pending', async () => {
    const world = await createSourcesWorld()
    showScenes(world, [stream('cam1', 'https://a/1.m3u8'), stream('cam2', 'https://a/2.m3u8')])
    await reconcileStreams(world)
    world.result(world.numbers[0], true, { source_id: 50 })
    await world.context.sources.stopAll()
    world.result(world.numbers[1], true, { source_id: 51 })
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_remove', source_id: 50 })
    world.context.state.consoleConnected = false
    await reconcileStreams(world)
    expect(world.cmds()).toEqual(['source_add_hls', 'source_add_hls', 'source_remove'])
  })
})

describe('results of add actions', () => {
  it('a result that comes before its send is answered is matched to the add registered just after', async () => {
    const world = await createSourcesWorld()
    world.holdAnswers = true
    showScenes(world, [stream('cam1', 'https://a/1.m3u8')])
    const running = world.context.sources.reconcileLiveStreams(world.context.state.scenes)
    world.result(world.numberOf('source_add_hls'), true, { source_id: 50 })
    await world.releaseAnswers()
    await running
    // The source is known: removing the material removes it.
    showScenes(world, [])
    world.holdAnswers = false
    await world.context.sources.reconcileLiveStreams(world.context.state.scenes)
    expect(world.actions.at(-1)).toEqual({ cmd: 'source_remove', source_id: 50 })
  })
})

describe('names from outside', () => {
  it.each(['constructor', 'toString', '__proto__', 'hasOwnProperty'])('%s is neither a console event nor a room message of the sources', async (name) => {
    const world = await createSourcesWorld()
    expect(world.context.sources.handleConsoleEvent(name, {})).toBe(false)
    expect(world.context.sources.handleRoomMessage(name, { from_user_id: 2001 })).toBe(false)
  })
})
