import { afterEach, describe, expect, it, vi } from 'vitest'
import { createLiveDirector } from './director'
import { lastScenesKey } from './last-scenes'
import { createFakeWorld, FakeFailure, settle, type FakeWorld } from './test-fakes'

function commandOrder(world: FakeWorld): string[] {
  return world.invoked.map((call) => (call.command === 'director_send_cmd' ? String(call.args?.action && (call.args.action as { cmd: string }).cmd) : call.command))
}

function releases(world: FakeWorld): unknown[] {
  return world.restCalls.filter((call) => call.path === '/user/creator/liverelease').map((call) => call.body)
}

afterEach(() => {
  vi.useRealTimers()
})

describe('starting a broadcast', () => {
  it('sends every scene in order, then the chosen scenes and settings, and hides the main window last', async () => {
    const world = createFakeWorld()
    const director = createLiveDirector(world.deps)
    await director.open()

    expect(commandOrder(world)).toEqual([
      'director_start',
      'scene_sync',
      'scene_sync',
      'scene_edit',
      'scene_switch',
      'set_lang',
      'set_certified',
      'set_avatar',
      'set_pro_certified',
      'hide_main_window',
    ])
    const [first, second] = world.actions
    expect(first.id).toBe('1')
    // Layers ascend; a material whose content cannot be read still travels, as a broken entry.
    expect(first.materials).toEqual([
      { id: '12', z_index: 1, visible: true, locked: false, doc: { broken: true, name: '素材 12' } },
      { id: '11', z_index: 2, visible: true, locked: false, doc: { name: '比分条', elements: [{ tag: 'Rect', x: 1 }] } },
    ])
    expect(second).toMatchObject({ cmd: 'scene_sync', id: '2', name: '比赛', materials: [] })
    expect(world.actions.slice(2)).toEqual([
      { cmd: 'scene_edit', id: '1' },
      { cmd: 'scene_switch', id: '2' },
      { cmd: 'set_lang', lang: 'zh-cn' },
      { cmd: 'set_certified', certified: true },
      { cmd: 'set_avatar', url: 'http://files.test/avatars/9.png' },
      { cmd: 'set_pro_certified', pro_certified: true },
    ])
    expect(world.sockets).toHaveLength(1)
    expect(world.sockets[0].connected).toBe(true)
    expect(world.sourceCalls).toContain('hosts')
    expect(world.sourceCalls).toContain('live-streams')
    expect(world.sourceCalls).not.toContain('plaza-relays')
    expect(releases(world)).toEqual([])
    expect(world.toasts).toEqual([])
  })

  it('a sign-out ends the room socket: no late room message acts, and the next account follows no old room', async () => {
    const world = createFakeWorld()
    const director = createLiveDirector(world.deps)
    await director.open()
    world.fire('director:wss-room', { action: 'subscribe', rooms: ['match-7'] })
    world.fire('director:exited')
    world.signOut()
    expect(world.sockets[0].connected).toBe(false)
    const before = { rest: world.restCalls.length, relays: world.relays.length, actions: world.actions.length }
    world.sockets[0].onMessage('syncMatchToView', { match_id: 77 })
    world.sockets[0].onMessage('changeMatchStage', { match_id: 77, stage: 'Q-2' })
    await settle()
    expect(world.restCalls.length).toBe(before.rest)
    expect(world.relays.length).toBe(before.relays)
    expect(world.actions.length).toBe(before.actions)
    expect(director.context.state.currentMatchId).toBeUndefined()
    expect(director.context.state.scenes).toEqual([])

    world.signedIn = true
    await director.open()
    expect(world.sockets).toHaveLength(2)
    world.sockets[1].options.onConnected?.()
    expect(world.sockets[1].sent).toEqual([])
  })

  it('listens for the console before starting it, so an instant hello is not missed', async () => {
    const world = createFakeWorld()
    const start = world.deps.host.invoke
    world.deps.host.invoke = async <T>(command: string, args?: Record<string, unknown>): Promise<T> => {
      if (command === 'director_start') expect(world.listenerCount('director:connected')).toBe(1)
      return start<T>(command, args)
    }
    await createLiveDirector(world.deps).open()
    expect(commandOrder(world)).toContain('hide_main_window')
  })

  it('sends the user to sign-in when nobody is signed in, and calls nothing', async () => {
    const world = createFakeWorld()
    world.signedIn = false
    await createLiveDirector(world.deps).open()
    expect(world.toasts).toEqual([{ theme: 'warning', text: '请先登录', durationMs: undefined }])
    expect(world.navigations).toEqual(['/login'])
    expect(world.restCalls).toEqual([])
    expect(world.invoked).toEqual([])
  })

  it('takes no seat and starts nothing without a seat id', async () => {
    const world = createFakeWorld()
    world.routes.set('POST /user/creator/checkliveauth', () => ({ heartbeat_interval: 30 }))
    await createLiveDirector(world.deps).open()
    expect(world.toasts.map((t) => t.text)).toEqual(['您没有开播权限，暂无可用场景'])
    expect(world.invoked).toEqual([])
    expect(releases(world)).toEqual([])
  })

  const failingSteps: Array<{ step: string; breakIt: (world: FakeWorld) => void; seatTaken: boolean; consoleStopped: boolean }> = [
    { step: 'the seat check', breakIt: (w) => w.routes.set('POST /user/creator/checkliveauth', () => Promise.reject(new FakeFailure(500, 'down'))), seatTaken: false, consoleStopped: false },
    { step: 'the director init', breakIt: (w) => w.routes.delete('GET /user/creator/init'), seatTaken: true, consoleStopped: false },
    { step: 'the scene load', breakIt: (w) => w.routes.delete('GET /user/live/init'), seatTaken: true, consoleStopped: false },
    { step: 'the console start', breakIt: (w) => failCommand(w, 'director_start'), seatTaken: true, consoleStopped: false },
    { step: 'a scene send', breakIt: (w) => failCommand(w, 'director_send_cmd'), seatTaken: true, consoleStopped: true },
    { step: 'hiding the main window', breakIt: (w) => failCommand(w, 'hide_main_window'), seatTaken: true, consoleStopped: true },
  ]

  function failCommand(world: FakeWorld, failing: string): void {
    const invoke = world.deps.host.invoke
    world.deps.host.invoke = async <T>(command: string, args?: Record<string, unknown>): Promise<T> => {
      if (command === failing) {
        world.invoked.push({ command, args })
        throw new Error(`${failing} refused`)
      }
      return invoke<T>(command, args)
    }
  }

  it.each(failingSteps)(
    'a failure in $step ends in the retry toast with the seat released (console stopped: $consoleStopped) and no room socket',
    async ({ breakIt, seatTaken, consoleStopped }) => {
      const world = createFakeWorld()
      breakIt(world)
      const director = createLiveDirector(world.deps)
      await director.open()
      expect(world.toasts.map((t) => [t.theme, t.text])).toEqual([['error', '导播台初始化失败，请重试']])
      expect(releases(world)).toEqual(seatTaken ? [{ seat_id: 'seat-1' }] : [])
      expect(commandOrder(world).filter((c) => c === 'hide_main_window').length).toBeLessThanOrEqual(1)
      expect(commandOrder(world).filter((c) => c === 'director_stop')).toEqual(consoleStopped ? ['director_stop'] : [])
      expect(world.sockets.filter((socket) => socket.connected)).toEqual([])
      expect(director.context.state.socket).toBeUndefined()
    },
  )

  it.each([
    { code: 1002, message: 'busy', body: 'busy' },
    { code: 500, message: '您当前账号下已有正在运行的直播界面', body: '您当前账号下已有正在运行的直播界面' },
    { code: 1002, message: '', body: '您当前账号下已有正在运行的直播界面，请先退出后再开播。' },
  ])('code $code with "$message" offers the force exit, which only forces the exit', async ({ code, message, body }) => {
    const world = createFakeWorld()
    world.routes.set('GET /user/live/init', () => Promise.reject(new FakeFailure(code, message)))
    await createLiveDirector(world.deps).open()
    expect(releases(world)).toHaveLength(1)
    expect(world.confirms).toHaveLength(1)
    const dialog = world.confirms[0]
    expect([dialog.title, dialog.body, dialog.confirmText, dialog.cancelText]).toEqual([
      '检测到正在运行的直播',
      body,
      '强制退出',
      '取消',
    ])
    const startsBefore = commandOrder(world).filter((c) => c === 'director_start').length
    await dialog.onConfirm()
    expect(world.restCalls.filter((c) => c.path === '/user/creator/forcetoexitview')).toEqual([
      { method: 'POST', path: '/user/creator/forcetoexitview', body: { system: 'pc' }, options: undefined },
    ])
    expect(world.toasts.map((t) => t.text)).toEqual(['已强制退出，请重新点击开播'])
    expect(commandOrder(world).filter((c) => c === 'director_start').length).toBe(startsBefore)
  })

  it('tells the user when the force exit fails', async () => {
    const world = createFakeWorld()
    world.routes.set('POST /user/creator/checkliveauth', () => Promise.reject(new FakeFailure(1002, 'busy')))
    world.routes.set('POST /user/creator/forcetoexitview', () => Promise.reject(new FakeFailure(500, 'no')))
    await createLiveDirector(world.deps).open()
    await world.confirms[0].onConfirm()
    expect(world.toasts.map((t) => [t.theme, t.text])).toEqual([['error', '强制退出失败，请稍后重试']])
  })

  it('a failure the cloud client already showed is not told again, at the start or by the force exit', async () => {
    const told = () => Promise.reject(new FakeFailure(502, '网络请求错误', true))
    const starting = createFakeWorld()
    starting.routes.set('GET /user/live/init', told)
    await createLiveDirector(starting.deps).open()
    expect(starting.toasts).toEqual([])
    const forcing = createFakeWorld()
    forcing.routes.set('POST /user/creator/checkliveauth', () => Promise.reject(new FakeFailure(1002, 'busy')))
    forcing.routes.set('POST /user/creator/forcetoexitview', told)
    await createLiveDirector(forcing.deps).open()
    await forcing.confirms[0].onConfirm()
    expect(forcing.toasts).toEqual([])
  })

  it.each([
    { message: '请先认证', body: '请先认证' },
    { message: '', body: '电脑端开播仅对已认证用户开放（自媒体 / 专业自媒体 / 机构认证均可），请在手机端完成认证后再使用。' },
  ])('code 1003 explains the certification ($body)', async ({ message, body }) => {
    const world = createFakeWorld()
    world.routes.set('POST /user/creator/checkliveauth', () => Promise.reject(new FakeFailure(1003, message)))
    await createLiveDirector(world.deps).open()
    expect(world.alerts).toEqual([{ title: '电脑端开播需先认证', body, confirmText: '知道了' }])
    expect(world.toasts).toEqual([])
  })

  it('stops a console that never says hello and keeps the main window shown', async () => {
    vi.useFakeTimers()
    const world = createFakeWorld()
    world.helloOnStart = false
    const opening = createLiveDirector(world.deps).open()
    await vi.advanceTimersByTimeAsync(14_999)
    expect(commandOrder(world)).toEqual(['director_start'])
    await vi.advanceTimersByTimeAsync(1)
    await opening
    expect(commandOrder(world)).toEqual(['director_start', 'director_stop'])
    expect(world.toasts.map((t) => t.text)).toEqual(['导播台初始化失败，请重试'])
    expect(releases(world)).toEqual([{ seat_id: 'seat-1' }])
  })

  it('ends the wait at once when the console exits before its hello', async () => {
    vi.useFakeTimers()
    const world = createFakeWorld()
    world.helloOnStart = false
    let settled = false
    const opening = createLiveDirector(world.deps)
      .open()
      .then(() => (settled = true))
    await vi.advanceTimersByTimeAsync(10)
    world.fire('director:exited')
    await vi.advanceTimersByTimeAsync(0)
    expect(settled).toBe(true)
    await opening
    expect(world.toasts.map((t) => t.text)).toEqual(['导播台初始化失败，请重试'])
    expect(commandOrder(world)).not.toContain('hide_main_window')
    expect(releases(world)).toEqual([{ seat_id: 'seat-1' }])
  })

  it("does not take the media server's hello for the console's", async () => {
    vi.useFakeTimers()
    const world = createFakeWorld()
    world.helloOnStart = false
    const opening = createLiveDirector(world.deps).open()
    await vi.advanceTimersByTimeAsync(10)
    world.fire('director:connected', { client: 'velko-server', version: null })
    await vi.advanceTimersByTimeAsync(15_000)
    await opening
    expect(commandOrder(world)).not.toContain('hide_main_window')
  })

  it('skips the wait when the console is still connected from the last start', async () => {
    const world = createFakeWorld()
    const director = createLiveDirector(world.deps)
    await director.open()
    world.helloOnStart = false
    world.invoked.length = 0
    await director.open()
    expect(commandOrder(world)).toContain('hide_main_window')
  })
})

describe('choosing the scenes at start', () => {
  it.each([
    { stored: undefined, cloud: [2, 1], expected: { output: '2', editing: '1' } },
    { stored: { output: 1, editing: 2 }, cloud: [2, 1], expected: { output: '1', editing: '2' } },
    // A stored scene that is gone falls back to the cloud's, each id on its own.
    { stored: { output: 99, editing: 2 }, cloud: [2, 1], expected: { output: '2', editing: '2' } },
    { stored: { output: 99, editing: 98 }, cloud: [97, 96], expected: { output: '1', editing: '1' } },
    { stored: { output: 'x', editing: null }, cloud: [null, 1], expected: { output: '1', editing: '1' } },
  ])('stored $stored with cloud $cloud', async ({ stored, cloud, expected }) => {
    const world = createFakeWorld()
    if (stored) world.storage.set(lastScenesKey(9)!, JSON.stringify(stored))
    const base = world.routes.get('GET /user/live/init')!
    world.routes.set('GET /user/live/init', (body, call) => ({
      ...(base(body, call) as object),
      output_scene_id: cloud[0],
      editing_scene_id: cloud[1],
    }))
    await createLiveDirector(world.deps).open()
    const edit = world.actions.find((a) => a.cmd === 'scene_edit')
    const output = world.actions.find((a) => a.cmd === 'scene_switch')
    expect({ output: output?.id, editing: edit?.id }).toEqual(expected)
  })

  // The console is told the permission only when the cloud answered it; a failed read is not "not allowed".
  it.each([
    ['allowed', () => ({ allowed: true }), [{ cmd: 'set_pro_certified', pro_certified: true }], []],
    ['not allowed', () => ({ allowed: false }), [{ cmd: 'set_pro_certified', pro_certified: false }], []],
    ['not read (502)', () => { throw new FakeFailure(502, 'Bad Gateway') }, [], [{ theme: 'warning', text: '专业机位权限未能读取，导播台未更改；重新开播可再次读取' }]],
  ] as const)('the camera permission at start: %s', async (_case, reply, sent, toasts) => {
    const world = createFakeWorld()
    world.routes.set('GET /user/live/remote/camera/permission', reply)
    await createLiveDirector(world.deps).open()
    expect(world.actions.filter((a) => a.cmd === 'set_pro_certified')).toEqual(sent)
    expect(world.toasts.map(({ theme, text }) => ({ theme, text }))).toEqual(toasts)
  })

  it('sends neither choice when the user has no scenes', async () => {
    const world = createFakeWorld()
    world.routes.set('GET /user/live/init', () => ({ scenes: [] }))
    await createLiveDirector(world.deps).open()
    expect(world.cmds()).toEqual(['set_lang', 'set_certified', 'set_avatar', 'set_pro_certified'])
  })
})

describe('the match at start', () => {
  function withMatch(world: FakeWorld): void {
    world.routes.set('GET /user/match/31', () => ({ id: 31, currentPeriod: 'Q-1', participants: [] }))
    world.routes.set('GET /user/match/stat', () => ({ teams: [] }))
    world.routes.set('GET /user/match/40', () => ({ id: 40, participants: [] }))
  }

  it('announces and pushes the cloud match', async () => {
    const world = createFakeWorld()
    withMatch(world)
    const base = world.routes.get('GET /user/live/init')!
    world.routes.set('GET /user/live/init', (b, c) => ({ ...(base(b, c) as object), match_id: 31 }))
    await createLiveDirector(world.deps).open()
    expect(world.relays).toContainEqual(['match:current-changed', { matchId: 31 }])
    expect(world.actions.find((a) => a.cmd === 'match_update')?.data).toMatchObject({ stage: '第一节' })
  })

  it('pushes the stored match without announcing it', async () => {
    const world = createFakeWorld()
    withMatch(world)
    world.storage.set('live.currentMatchId', '40')
    await createLiveDirector(world.deps).open()
    expect(world.relays).toEqual([])
    expect(world.cmds()).toContain('match_update')
  })

  it('forgets a stored match id that is not positive', async () => {
    const world = createFakeWorld()
    world.storage.set('live.currentMatchId', '-3')
    await createLiveDirector(world.deps).open()
    expect(world.storage.has('live.currentMatchId')).toBe(false)
    expect(world.cmds()).not.toContain('match_update')
  })
})

describe('the console leaving', () => {
  it('leaves the followed rooms, so the next broadcast does not subscribe to them again', async () => {
    const world = createFakeWorld()
    const director = createLiveDirector(world.deps)
    await director.open()
    world.fire('director:wss-room', { action: 'subscribe', rooms: ['director:31'] })
    await settle()
    world.fire('director:exited')
    await settle()
    expect(world.sockets[0].sent).toEqual([
      { action: 'subscribe', rooms: ['director:31'] },
      { action: 'unsubscribe', rooms: ['director:31'] },
    ])
    expect(director.context.state.rooms.size).toBe(0)
  })

  it('releases the seat current at that moment, and listeners stay single across starts', async () => {
    const world = createFakeWorld()
    const director = createLiveDirector(world.deps)
    await director.open()
    world.fire('director:exited')
    await settle()
    expect(releases(world)).toEqual([{ seat_id: 'seat-1' }])
    expect(world.sourceCalls).toContain('stop-all')

    world.routes.set('POST /user/creator/checkliveauth', () => ({ seat_id: 'seat-2', heartbeat_interval: 0 }))
    await director.open()
    expect(world.sockets).toHaveLength(2)
    expect(world.sockets[0].connected).toBe(false)
    world.fire('director:exited')
    await settle()
    expect(releases(world)).toEqual([{ seat_id: 'seat-1' }, { seat_id: 'seat-2' }])
    for (const event of ['director:exited', 'director:event', 'director:connected', 'match:current-changed']) {
      expect(world.listenerCount(event)).toBe(1)
    }
  })
})

/** The host's console: `director_stop` ends it, and its exit comes after `exitAfterMs` (never when undefined). */
function consoleStopsAfter(world: FakeWorld, exitAfterMs: number | undefined): void {
  const invoke = world.deps.host.invoke
  world.deps.host.invoke = async <T>(command: string, args?: Record<string, unknown>): Promise<T> => {
    const answer = await invoke<T>(command, args)
    if (command === 'director_stop' && exitAfterMs !== undefined) setTimeout(() => world.fire('director:exited'), exitAfterMs)
    return answer
  }
}

describe('a sign-out during a broadcast', () => {

  /** Records, for each call to the path, whether the account was still signed in when it went out. */
  function signedInAt(world: FakeWorld, route: string): boolean[] {
    const seen: boolean[] = []
    const base = world.routes.get(route)!
    world.routes.set(route, (body, call) => {
      seen.push(world.signedIn)
      return base(body, call)
    })
    return seen
  }

  it.each([
    { exit: 'the console exits soon after the stop', exitAfterMs: 300, waitedMs: 300 },
    { exit: 'the console never reports its exit', exitAfterMs: undefined, waitedMs: 5000 },
  ])('ends outputs, relays and the seat with the account still signed in when $exit', async ({ exitAfterMs, waitedMs }) => {
    vi.useFakeTimers()
    const world = createFakeWorld()
    consoleStopsAfter(world, exitAfterMs)
    const releasedSignedIn = signedInAt(world, 'POST /user/creator/liverelease')
    const director = createLiveDirector(world.deps)
    await director.open()

    let done = false
    const signingOut = world.signOutInOrder().then(() => (done = true))
    await vi.advanceTimersByTimeAsync(waitedMs - 1)
    // The account waits for the console's exit (or the time limit) before anything is cleared.
    expect(done).toBe(false)
    expect(world.signedIn).toBe(true)
    expect(world.sourceCalls).not.toContain('stop-all')
    await vi.advanceTimersByTimeAsync(1)
    await signingOut
    expect(commandOrder(world).filter((c) => c === 'director_stop')).toEqual(['director_stop'])
    expect(world.sourceCalls).toContain('stop-all')
    expect(releasedSignedIn).toEqual([true])
    expect(world.restCalls.filter((call) => call.path === '/user/creator/liverelease').map((call) => call.options)).toEqual([
      { quiet: true, timeoutMs: 5000, forAccount: 0 },
    ])
    expect(world.signedIn).toBe(false)
    expect(world.toasts).toEqual([])
  })

  it('stops nothing and calls nothing for a console that already exited', async () => {
    const world = createFakeWorld()
    const director = createLiveDirector(world.deps)
    await director.open()
    world.fire('director:exited')
    await settle()
    const before = { invoked: world.invoked.length, rest: world.restCalls.length }
    await world.signOutInOrder()
    expect(world.invoked.length).toBe(before.invoked)
    expect(world.restCalls.length).toBe(before.rest)
  })
})

describe('a start that its account or its console leaves part-way', () => {
  /** Holds the next call of the route until the returned release is called. */
  function hold(world: FakeWorld, route: string): { reached: Promise<void>; release: () => void } {
    const base = world.routes.get(route)!
    let release!: () => void
    let reach!: () => void
    const reached = new Promise<void>((resolve) => (reach = resolve))
    world.routes.set(route, async (body, call) => {
      reach()
      await new Promise<void>((resolve) => (release = resolve))
      return base(body, call)
    })
    return { reached, release: () => release() }
  }

  it.each([
    { heldAt: 'GET /user/live/init', consoleStarted: false },
    { heldAt: 'GET /user/live/remote/camera/permission', consoleStarted: true },
  ])(
    'a sign-out while $heldAt is out gives the start up: the console stopped ($consoleStarted), the seat released signed in, the window never hidden',
    async ({ heldAt, consoleStarted }) => {
      const world = createFakeWorld()
      consoleStopsAfter(world, 0)
      const held = hold(world, heldAt)
      const releasedSignedIn: boolean[] = []
      world.routes.set('POST /user/creator/liverelease', () => void releasedSignedIn.push(world.signedIn))
      const director = createLiveDirector(world.deps)
      const opening = director.open()
      await held.reached
      const sentBefore = world.cmds()

      await world.signOutInOrder()
      await opening
      held.release()
      await settle()

      expect(commandOrder(world)).not.toContain('hide_main_window')
      expect(commandOrder(world).includes('director_start')).toBe(consoleStarted)
      expect(commandOrder(world).includes('director_stop')).toBe(consoleStarted)
      expect(world.cmds()).toEqual(sentBefore)
      expect(releasedSignedIn).toEqual([true])
      expect(world.sockets).toEqual([])
      expect(world.toasts).toEqual([])
    },
  )

  it('a sign-out from another window, seen only as a cleared account, also ends the start and releases its seat for it', async () => {
    const world = createFakeWorld()
    const held = hold(world, 'GET /user/live/init')
    const director = createLiveDirector(world.deps)
    const opening = director.open()
    await held.reached
    world.signedIn = false
    world.accountGeneration += 1
    held.release()
    await opening
    expect(commandOrder(world)).toEqual([])
    // The account is gone, yet its seat is released with its token: the seat is not left to lapse.
    const releases = world.restCalls.filter((call) => call.path === '/user/creator/liverelease')
    expect(releases.map((call) => [call.options?.forAccount, call.tokenless])).toEqual([[0, undefined]])
    expect(world.toasts).toEqual([])
  })

  it('a console that exits after its hello while the camera permission is out stops the start and says so', async () => {
    const world = createFakeWorld()
    const held = hold(world, 'GET /user/live/remote/camera/permission')
    const director = createLiveDirector(world.deps)
    const opening = director.open()
    await held.reached
    const sentBefore = world.cmds()
    world.fire('director:exited')
    await opening
    held.release()
    await settle()

    expect(world.cmds()).toEqual(sentBefore)
    expect(commandOrder(world)).not.toContain('hide_main_window')
    expect(world.sockets).toEqual([])
    expect(director.context.state.socket).toBeUndefined()
    expect(releases(world)).toEqual([{ seat_id: 'seat-1' }])
    expect(world.toasts.map((t) => [t.theme, t.text])).toEqual([['error', '导播台已退出，直播未开始']])
  })
})
