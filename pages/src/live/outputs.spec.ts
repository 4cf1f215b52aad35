import { afterEach, describe, expect, it, vi } from 'vitest'
import { createSourcesWorld, type SourcesWorld } from './sources-fixture'
import { FakeFailure, settle } from './test-fakes'
import type { JsonRecord } from './types'

const relayStart = '/user/live/remote/relay/start'
const relayStop = '/user/live/remote/relay/stop'
const pushStart = (camera: number) => `/user/plaza/camera/${camera}/push-start`
const pushEnd = (stream: number) => `/user/plaza/camera-stream/${stream}/push-end`

afterEach(() => {
  vi.restoreAllMocks()
})

async function withPushRoutes(): Promise<SourcesWorld> {
  const world = await createSourcesWorld()
  world.routes.set(`POST ${relayStart}`, () => ({ rtmp_url: 'rtmp://relay/1' }))
  world.routes.set(`POST ${relayStop}`, () => null)
  world.routes.set(`POST ${pushStart(7)}`, () => ({ pushUrl: 'rtmp://plaza/7', streamId: 70 }))
  world.routes.set(`POST ${pushEnd(70)}`, () => null)
  return world
}

const direct = { platform_id: 'a', kind: 'remote_host', push_mode: 'direct', target_user_id: 2001 }
const relay = { platform_id: 'b', kind: 'remote_host', target_user_id: 2002, width: 1280, height: 720, fps: 30 }
const plaza = { platform_id: 'c', kind: 'plaza', camera_id: 7 }

describe('starting an output', () => {
  it.each([
    {
      name: 'direct push with defaults',
      data: { ...direct, bitrate_kbps: 0, width: 0 },
      action: { cmd: 'output_add_whip', target_user_id: 2001, bitrate_kbps: 6000 },
    },
    {
      name: 'sizes that are not finite numbers are left out',
      data: { ...direct, bitrate_kbps: '2500', width: 'wide', height: 1080, fps: null },
      action: { cmd: 'output_add_whip', target_user_id: 2001, bitrate_kbps: 2500, height: 1080 },
    },
    {
      name: 'relay push',
      data: relay,
      action: { cmd: 'output_add_rtmp', url: 'rtmp://relay/1', bitrate_kbps: 6000, width: 1280, height: 720, fps: 30 },
    },
    { name: 'plaza push', data: plaza, action: { cmd: 'output_add_rtmp', url: 'rtmp://plaza/7', bitrate_kbps: 6000 } },
  ])('$name', async ({ data, action }) => {
    const world = await withPushRoutes()
    await world.event('live_platform_start', data)
    expect(world.actions).toEqual([action])
    expect(world.toasts).toEqual([])
    if ((data as Record<string, unknown>).push_mode === 'direct') expect(world.posts(relayStart)).toEqual([])
  })

  it('asks the relay with the target and the size', async () => {
    const world = await withPushRoutes()
    await world.event('live_platform_start', relay)
    expect(world.posts(relayStart)).toEqual([{ target_user_id: 2002, width: 1280, height: 720, fps: 30 }])
    expect(world.restCalls[0].options?.quiet).toBe(true)
  })

  it.each([
    { name: 'no target host', data: { ...relay, target_user_id: 0 }, toast: ['warning', '请先在设置 → 直播中选择目标主机'] },
    { name: 'no plaza camera', data: { ...plaza, camera_id: undefined }, toast: ['warning', '直播广场未挂载机位：请在设置 → 直播 → 直播广场中选择赛事与机位'] },
    { name: 'an unknown kind', data: { platform_id: 'x', kind: 'rtmp' }, toast: ['warning', '该直播平台类型暂不支持'] },
    { name: 'direct send fails', data: direct, failSend: 'output_add_whip', toast: ['error', '远程主机直连推流启动失败，请检查网络或改用云端中继'] },
    { name: 'relay gives no address', data: relay, relayUrl: '', toast: ['error', '远程主机推流启动失败，请稍后重试'] },
    { name: 'relay add send fails', data: relay, failSend: 'output_add_rtmp', toast: ['error', '远程主机推流启动失败，请稍后重试'], ends: relayStop },
    { name: 'plaza gives no push address', data: plaza, pushUrl: '', toast: ['error', '直播广场推流启动失败，请稍后重试'], ends: pushEnd(70) },
    { name: 'plaza add send fails', data: plaza, failSend: 'output_add_rtmp', toast: ['error', '直播广场推流启动失败，请稍后重试'], ends: pushEnd(70) },
    { name: 'relay gives a file address', data: relay, relayUrl: 'file:///etc/passwd', toast: ['error', '远程主机推流启动失败，请稍后重试'], ends: relayStop, logged: true },
    { name: 'plaza gives a script address', data: plaza, pushUrl: 'javascript:x', toast: ['error', '直播广场推流启动失败，请稍后重试'], ends: pushEnd(70), logged: true },
    { name: 'relay gives a 70 KB address', data: relay, relayUrl: `rtmp://relay/live?key=${'k'.repeat(70_000)}`, toast: ['error', '远程主机推流启动失败，请稍后重试'], ends: relayStop, logged: true },
    { name: 'plaza gives a 70 KB address', data: plaza, pushUrl: `rtmp://plaza/live?key=${'k'.repeat(70_000)}`, toast: ['error', '直播广场推流启动失败，请稍后重试'], ends: pushEnd(70), logged: true },
  ])('$name: says so, keeps no output and ends what the cloud started', async ({ data, failSend, relayUrl, pushUrl, toast, ends, logged }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    const world = await withPushRoutes()
    if (failSend) world.failSends.add(failSend)
    if (relayUrl !== undefined) world.routes.set(`POST ${relayStart}`, () => ({ rtmp_url: relayUrl }))
    if (pushUrl !== undefined) world.routes.set(`POST ${pushStart(7)}`, () => ({ pushUrl, streamId: 70 }))
    await world.event('live_platform_start', data)
    expect(world.toasts.map((t) => [t.theme, t.text])).toEqual([toast])
    if (ends) expect(world.posts(ends)).toHaveLength(1)
    expect(world.cmds()).toEqual([])
    expect(warn).toHaveBeenCalledTimes(logged ? 1 : 0)
    // A stop after the failure has nothing left to end.
    const calls = world.restCalls.length
    await world.event('live_stop')
    expect(world.restCalls.length).toBe(calls)
    expect(world.cmds()).not.toContain('output_remove')
  })

  it('an empty platform id is ignored', async () => {
    const world = await withPushRoutes()
    await world.event('live_platform_start', { ...direct, platform_id: '' })
    expect(world.actions).toEqual([])
  })
})

describe('results of output adds', () => {
  it('a result that comes before its send is answered still finds its output', async () => {
    const world = await withPushRoutes()
    world.holdAnswers = true
    await world.event('live_platform_start', direct)
    world.result(world.numberOf('output_add_whip'), true, { output_id: 31 })
    await world.releaseAnswers()
    await world.event('live_stop')
    expect(world.actions.at(-1)).toEqual({ cmd: 'output_remove', output_id: 31 })
  })

  it.each([
    { name: 'whip', data: direct, ends: undefined },
    { name: 'relay', data: relay, ends: relayStop },
    { name: 'plaza', data: plaza, ends: pushEnd(70) },
  ])('a failed $name add forgets the output and ends its push', async ({ data, ends }) => {
    const world = await withPushRoutes()
    await world.event('whip_signal', { kind: 'offer', sdp: 'v=0', target_user_id: 2001, output_id: 31 })
    await world.event('live_platform_start', data)
    await world.answer(world.actions.at(-1)!.cmd as string, false, {}, 'no encoder')
    if (ends) expect(world.posts(ends)).toHaveLength(1)
    await world.event('live_stop')
    expect(world.cmds()).not.toContain('output_remove')
    if (data === direct) {
      // Its WHIP target is gone too: the phone's answer no longer reaches the console.
      await world.signal({ type: 'answer', from_user_id: 2001, data: { sdp: 'answer' } })
      expect(world.cmds()).not.toContain('whip_signal')
    }
  })

  it('an output stopped before its result is removed from the console when the result comes', async () => {
    const world = await withPushRoutes()
    await world.event('live_platform_start', relay)
    await world.event('live_stop')
    expect(world.posts(relayStop)).toEqual([{ target_user_id: 2002 }])
    await world.answer('output_add_rtmp', true, { output_id: 44 })
    expect(world.actions.at(-1)).toEqual({ cmd: 'output_remove', output_id: 44 })
  })
})

describe('stopping outputs', () => {
  it('ends every output in the order it started, each in the console and in the cloud', async () => {
    const world = await withPushRoutes()
    let id = 10
    for (const data of [direct, relay, plaza]) {
      await world.event('live_platform_start', data)
      await world.answer(world.actions.at(-1)!.cmd as string, true, { output_id: ++id })
    }
    const order: string[] = []
    world.routes.set(`POST ${relayStop}`, () => void order.push('relay'))
    world.routes.set(`POST ${pushEnd(70)}`, () => void order.push('plaza'))
    const before = world.actions.length
    await world.event('live_stop')
    expect(world.sentSince(before)).toEqual([
      { cmd: 'output_remove', output_id: 11 },
      { cmd: 'output_remove', output_id: 12 },
      { cmd: 'output_remove', output_id: 13 },
    ])
    expect(order).toEqual(['relay', 'plaza'])
  })

  it.each([
    { name: 'a relay', data: relay, start: relayStart, ending: relayStop },
    { name: 'a plaza push', data: plaza, start: pushStart(7), ending: pushEnd(70) },
  ])('$name whose start is answered only after the sign-out is ended with its account\'s token', async ({ data, start, ending }) => {
    const world = await withPushRoutes()
    const answered = world.routes.get(`POST ${start}`)!
    let answer!: () => void
    world.routes.set(`POST ${start}`, (body, call) => new Promise((resolve) => (answer = () => resolve(answered(body, call)))))
    world.context.sources.handleConsoleEvent('live_platform_start', data)
    await settle()
    // The sign-out: the stop waits behind the start, and the account leaves before the start's reply.
    const stopping = world.event('live_stop')
    world.signOut()
    answer()
    await stopping
    await vi.waitFor(() => expect(world.posts(ending)).toHaveLength(1))
    const ended = world.restCalls.filter((call) => call.path === ending)
    expect(ended.map((call) => [call.options?.forAccount, call.tokenless])).toEqual([[0, undefined]])
  })

  it('a stop waits for the start before it, and failures of cloud calls do not stop the rest', async () => {
    const world = await withPushRoutes()
    world.routes.set(`POST ${relayStop}`, () => {
      throw new FakeFailure(500, 'down')
    })
    world.context.sources.handleConsoleEvent('live_platform_start', relay)
    world.context.sources.handleConsoleEvent('live_platform_start', plaza)
    await world.event('live_stop')
    await vi.waitFor(() => expect(world.posts(pushEnd(70))).toHaveLength(1))
    expect(world.posts(relayStop)).toHaveLength(1)
    // The stop came after both starts had sent their adds.
    expect(world.cmds()).toEqual(['output_add_rtmp', 'output_add_rtmp'])
  })

  it.each([
    { name: 'no target host', data: { ...relay, target_user_id: 0 } },
    { name: 'no plaza camera', data: { ...relay, kind: 'plaza' } },
  ])('a new start with the same platform id and $name leaves the running output alone', async ({ data }) => {
    const world = await withPushRoutes()
    await world.event('live_platform_start', relay)
    await world.answer('output_add_rtmp', true, { output_id: 12 })
    await world.event('live_platform_start', data)
    expect(world.cmds()).toEqual(['output_add_rtmp'])
    expect(world.posts(relayStop)).toEqual([])
    await world.event('live_stop')
    expect(world.sentSince(1)).toEqual([{ cmd: 'output_remove', output_id: 12 }])
  })

  it.each([
    { name: 'a relay the cloud refuses', first: relay, route: `POST ${relayStart}`, reply: () => Promise.reject(new FakeFailure(500, 'busy')), toast: '远程主机推流启动失败，请稍后重试', ends: relayStop },
    { name: 'a relay to the same host whose address is refused', first: relay, route: `POST ${relayStart}`, reply: () => ({ rtmp_url: 'file:///x' }), toast: '远程主机推流启动失败，请稍后重试', ends: relayStop },
    { name: 'a plaza push the cloud refuses', first: plaza, route: `POST ${pushStart(7)}`, reply: () => Promise.reject(new FakeFailure(500, 'busy')), toast: '直播广场推流启动失败，请稍后重试', ends: pushEnd(70) },
  ])('a restart with $name keeps the running output and its push', async ({ first, route, reply, toast, ends }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    const world = await withPushRoutes()
    await world.event('live_platform_start', first)
    await world.answer('output_add_rtmp', true, { output_id: 12 })
    world.routes.set(route, reply)
    await world.event('live_platform_start', first)
    expect(world.cmds()).toEqual(['output_add_rtmp'])
    expect(world.posts(ends)).toEqual([])
    expect(world.toasts.map((t) => [t.theme, t.text])).toEqual([['error', toast]])
    // The running output is still the one a stop ends.
    await world.event('live_stop')
    expect(world.sentSince(1)).toEqual([{ cmd: 'output_remove', output_id: 12 }])
    expect(world.posts(ends)).toHaveLength(1)
  })

  it('a restart to the same host replaces the console output and keeps the relay the cloud holds for it', async () => {
    const world = await withPushRoutes()
    await world.event('live_platform_start', relay)
    await world.answer('output_add_rtmp', true, { output_id: 12 })
    await world.event('live_platform_start', { ...relay, width: 1920, height: 1080 })
    expect(world.cmds()).toEqual(['output_add_rtmp', 'output_remove', 'output_add_rtmp'])
    expect(world.posts(relayStop)).toEqual([])
    await world.answer('output_add_rtmp', true, { output_id: 13 })
    await world.event('live_stop')
    expect(world.actions.at(-1)).toEqual({ cmd: 'output_remove', output_id: 13 })
    expect(world.posts(relayStop)).toEqual([{ target_user_id: 2002 }])
  })

  it('a new start with the same platform id ends the old output first', async () => {
    const world = await withPushRoutes()
    await world.event('live_platform_start', relay)
    await world.answer('output_add_rtmp', true, { output_id: 12 })
    await world.event('live_platform_start', { ...relay, target_user_id: 2003 })
    expect(world.cmds()).toEqual(['output_add_rtmp', 'output_remove', 'output_add_rtmp'])
    expect(world.posts(relayStop)).toEqual([{ target_user_id: 2002 }])
    expect(world.posts(relayStart)).toHaveLength(2)
  })
})

describe('WHIP signalling', () => {
  it('posts the console offer and routes the phone answer and candidates back by target', async () => {
    const world = await withPushRoutes()
    world.routes.set('POST /user/live/remote/index/init-connection', () => null)
    await world.event('whip_signal', { kind: 'offer', sdp: 'v=0 offer', target_user_id: 2001, output_id: 31 })
    await world.event('whip_signal', { kind: 'answer', sdp: 'ignored', target_user_id: 2001, output_id: 31 })
    await world.event('whip_signal', { kind: 'offer', sdp: '', target_user_id: 2001, output_id: 31 })
    expect(world.posts('/user/live/remote/index/init-connection')).toEqual([
      { type: 'offer', from_user_id: 1001, target_user_id: 2001, data: { sdp: 'v=0 offer', type: 'offer' } },
    ])
    await world.signal({ type: 'answer', from_user_id: '2001', data: { sdp: 'v=0 answer' } })
    await world.signal({ type: 'candidate', from_user_id: 2001, iceData: { candidate: 'candidate:1', sdpMid: '0' } })
    await world.signal({ type: 'answer', from_user_id: 2002, data: { sdp: 'other' } })
    expect(world.actions).toEqual([
      { cmd: 'whip_signal', output_id: 31, sdp: 'v=0 answer' },
      { cmd: 'whip_signal', output_id: 31, candidate: 'candidate:1' },
    ])
  })
})

describe('the console leaving', () => {
  it('ends every output in the cloud without console calls, and a later stop has nothing to do', async () => {
    const world = await withPushRoutes()
    for (const data of [direct, relay, plaza] as JsonRecord[]) {
      await world.event('live_platform_start', data)
      await world.answer(world.actions.at(-1)!.cmd as string, true, { output_id: world.actions.length })
    }
    const before = world.actions.length
    world.context.state.consoleConnected = false
    await world.context.sources.stopAll()
    expect(world.posts(relayStop)).toHaveLength(1)
    expect(world.posts(pushEnd(70))).toHaveLength(1)
    world.context.state.consoleConnected = true
    await world.event('live_stop')
    expect(world.actions.length).toBe(before)
    expect(world.posts(relayStop)).toHaveLength(1)
  })

  it('an output whose add was still waiting ends in the cloud too', async () => {
    const world = await withPushRoutes()
    await world.event('live_platform_start', plaza)
    world.context.state.consoleConnected = false
    await world.context.sources.stopAll()
    expect(world.posts(pushEnd(70))).toHaveLength(1)
    // Its late result changes nothing more.
    world.result(world.numberOf('output_add_rtmp'), true, { output_id: 5 })
    expect(world.posts(pushEnd(70))).toHaveLength(1)
  })
})

describe('ending several outputs', () => {
  const plazaTwo = { platform_id: 'd', kind: 'plaza', camera_id: 8 }
  const endings = [relayStop, pushEnd(70), pushEnd(80)]

  it.each([
    {
      name: 'the console leaving',
      end: (world: SourcesWorld) => {
        world.context.state.consoleConnected = false
        return world.context.sources.stopAll()
      },
    },
    { name: 'a stop from the console', end: (world: SourcesWorld) => world.event('live_stop') },
  ])('$name sends every ending before any of them is answered, each quiet and bounded', async ({ end }) => {
    const world = await withPushRoutes()
    world.routes.set(`POST ${pushStart(8)}`, () => ({ pushUrl: 'rtmp://plaza/8', streamId: 80 }))
    for (const data of [relay, plaza, plazaTwo] as JsonRecord[]) {
      await world.event('live_platform_start', data)
      await world.answer(world.actions.at(-1)!.cmd as string, true, { output_id: world.actions.length })
    }
    // A slow cloud: no ending is answered until the test says so.
    const answers: Array<() => void> = []
    for (const path of endings) world.routes.set(`POST ${path}`, () => new Promise<void>((resolve) => answers.push(resolve)))
    const ending = end(world)
    await settle()
    const sent = world.restCalls.filter((call) => endings.includes(call.path))
    expect(sent.map((call) => call.path)).toEqual(endings)
    expect(sent.map((call) => call.options)).toEqual(endings.map(() => ({ quiet: true, timeoutMs: 5000, forAccount: 0 })))
    for (const answer of answers) answer()
    await ending
  })
})
