// The scorekeeper window during a broadcast, in the real host with the console stand-in and the stand-in
// cloud: a hub client opens it, the scorer starts the match, scores, fouls and undoes, moves on a period,
// follows another producer's room and leaves it again; the console's score bar follows every change, and a
// room followed when the console quits is not followed by the next broadcast.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { execFile } = require('node:child_process')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { onScreen, repo, waitFor, startDisplay, startHost, pageFor, xWindows } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { signIn, signInThroughHost, waitForRoute } = require('../support/session')
const { byText, clickStill, clickText, stillPoint } = require('../support/clicks')
const { netWmState } = require('../support/pages')
const { pointerTo } = require('../support/pointer')
const { connectConsole } = require('../../standins/console-control')
const { startNotificationService } = require('../support/notifications')

const textOf = (page) => page.evaluate(() => document.body.innerText)
const mainOnScreen = (display) => xWindows(display).some((w) => w.width === 980 && w.height === 650 && onScreen(w))
// The host's windows of the scorekeeper's registry size, whatever their title, with their root position.
function keeperWindows(display) {
  const found = []
  for (const line of display.run('xwininfo', ['-root', '-tree']).split('\n')) {
    const match = line.match(/^\s*(0x[0-9a-f]+) "[^"]*": \("velko-live"[^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)/)
    if (match && +match[2] === 430 && +match[3] === 450) found.push({ id: match[1], width: 430, height: 450, x: +match[6], y: +match[7] })
  }
  return found
}
const shots = process.env.VELKO_E2E_SHOTS
const shoot = (page, name) => (shots ? page.screenshot({ path: path.join(shots, name) }) : null)

async function hubPort(host) {
  const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
  return Number(line.match(/(\d+)$/)[1])
}

function openPlugin(pluginId, port) {
  return new Promise((resolve, reject) => {
    execFile(process.execPath, [path.join(repo, 'tools', 'open-plugin.js'), pluginId, '--port', String(port)], (error, stdout, stderr) =>
      error ? reject(new Error(stderr || error.message)) : resolve(stdout),
    )
  })
}

// A press, then the cloud holding one more record: the next press must not overtake this one.
async function pressAndRecord(page, cloud, selector, what) {
  const before = cloud.state.matches.records.length
  await clickStill(page, await waitFor(what, () => page.$(selector), 20000, 100), what)
  await waitFor(`${what} in the cloud`, () => cloud.state.matches.records.length > before, 20000, 50)
}

// The confirmation every period change asks for.
async function confirmDialog(page) {
  await clickText(page, '.t-dialog__confirm, .t-dialog button', '确定')
}

// The score bar the console shows once the wanted fields have reached it.
async function consoleMatch(control, wanted, what) {
  return waitFor(what, async () => {
    const { state } = await control.request({ op: 'state' })
    const match = state.match || {}
    return Object.entries(wanted).every(([key, value]) => match[key] === value) ? match : null
  }, 30000, 100)
}

// The records of a match that still count (neither undone nor an undo).
const counted = (cloud, matchId) => cloud.state.matches.records.filter((r) => r.matchId === matchId && !r.undoId && !r.undoOf)

// Whether an element lies wholly inside the window, where a user can reach it.
const insideWindow = (handle) =>
  handle.evaluate((el) => {
    const box = el.getBoundingClientRect()
    return box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth
  })

const broadcastRooms = async (cloud) => (await cloud.control('rooms')).data.flatMap((client) => client.rooms)

// The seeded producer signed in through the host, the main window showing the hall.
async function signInToHall(main) {
  await signInThroughHost(main)
  await waitForRoute(main, '/', 60000)
  await waitFor('the hall', async () => (await textOf(main)).includes('测试主播'), 60000)
}

describe('the scorekeeper window during a broadcast', () => {
  let display
  let cloud
  let host
  let main
  let control
  let port
  let keeper
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-keeper-'))
  const controlPath = path.join(home, 'console.sock')

  async function startBroadcast() {
    await main.click('[data-test="menu-openLive"]')
    control = await connectConsole(controlPath)
    assert.deepEqual(await control.request({ op: 'wait', cmd: 'set_pro_certified', count: 1, timeout_ms: 60000 }), { ok: true, count: 1 })
  }

  before(async () => {
    cloud = await startCloud()
    cloud.state.live.views['1001'].match_id = 201
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await signInToHall(main)
    await waitFor('the hall window on screen', () => mainOnScreen(display), 30000)
    port = await hubPort(host)
    await startBroadcast()
  })

  after(async () => {
    control?.close()
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
  })

  test('opens on the broadcast match, kept above other windows', async () => {
    await openPlugin('scorekeeper', port)
    keeper = await pageFor(host, 'scorekeeper')
    await byText(keeper, '[data-team="home"]', '猛龙队', 30000)
    await byText(keeper, '[data-score]', '0 : 0')
    await byText(keeper, '[data-team="guest"]', '飞鹰队')
    const { id } = await waitFor('the window on screen', () => keeperWindows(display).find(onScreen), 30000)
    await waitFor('the window kept above', () => netWmState(display, id).includes('_NET_WM_STATE_ABOVE'))
    // Member names sort in Chinese collation in the window and in the page rules' tests alike.
    const names = ['周', '王', '李', '张', '赵', '阿', '陈', 'Zoe', '欧阳', '吴']
    const inEngine = await keeper.evaluate((list) => [...list].sort(new Intl.Collator('zh-Hans-CN').compare), names)
    assert.deepEqual(inEngine, [...names].sort(new Intl.Collator('zh-Hans-CN').compare))
  })

  test('starting the match moves it to the first period, on the console too', async () => {
    await clickText(keeper, 'button', '开始比赛（进入第一节）')
    await confirmDialog(keeper)
    await byText(keeper, '[data-stage-label]', '第一节')
    await consoleMatch(control, { stage: '第一节' }, 'the console in the first period')
  })

  test('scores, a foul and an undo reach the score bar', async () => {
    await pressAndRecord(keeper, cloud, '[data-side="home"] [data-stat="point3"]', 'home +3')
    await pressAndRecord(keeper, cloud, '[data-side="home"] [data-stat="foul"]', 'home foul')
    await pressAndRecord(keeper, cloud, '[data-side="guest"] [data-stat="point2"]', 'guest +2')
    await byText(keeper, '[data-score]', '3 : 2')
    await pressAndRecord(keeper, cloud, '[data-action="undo"]', 'the undo')
    await byText(keeper, '[data-score]', '3 : 0')
    await waitFor('the home foul badge', () => keeper.$eval('[data-side="home"] [data-badge="foul"] .t-badge--circle', (el) => el.textContent.trim() === '1').catch(() => false))
    await consoleMatch(control, { home_score: '3', guest_score: '0', home_fouls: 1 }, 'the console score bar')
    await shoot(keeper, 'scorekeeper-basic-zh.png')
  })

  test('a score and an undo pressed at once against a slow cloud take back that very score', async () => {
    const before = counted(cloud, 201).map((r) => r.id)
    const filed = cloud.state.matches.records.map((r) => r.id)
    const score = await stillPoint(await keeper.$('[data-side="home"] [data-stat="point3"]'), 'home +3')
    const undo = await stillPoint(await keeper.$('[data-action="undo"]'), 'the undo')
    await cloud.control('delay', { method: 'POST', path: '/user/match/record', ms: 1500 })
    try {
      await keeper.mouse.click(score.x, score.y)
      await keeper.mouse.click(undo.x, undo.y)
      const added = await waitFor('the score in the cloud', () => cloud.state.matches.records.find((r) => r.matchId === 201 && !filed.includes(r.id) && !r.undoOf), 20000, 50)
      const undone = await waitFor('its undo in the cloud', () => cloud.state.matches.records.find((r) => r.undoOf > 0 && r.id > added.id), 20000, 50)
      assert.equal(undone.undoOf, added.id)
      assert.deepEqual(counted(cloud, 201).map((r) => r.id), before)
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/match/record', ms: 0 })
    }
    await byText(keeper, '[data-score]', '3 : 0')
    assert.equal(cloud.state.matches.matches.find((m) => m.id === 201).currentPeriod, 'Q-1')
    await byText(keeper, '[data-stage-label]', '第一节')
  })

  test('a score that meets a 502 says so and leaves the score as it was', async () => {
    const shown = await keeper.$eval('[data-score]', (el) => el.textContent.trim())
    const before = counted(cloud, 201).map((r) => r.id)
    await cloud.control('force', { method: 'POST', path: '/user/match/record', status: 502, body: { code: 502, msg: 'Bad Gateway' }, times: 1 })
    const score = await stillPoint(await keeper.$('[data-side="guest"] [data-stat="point2"]'), 'guest +2')
    await keeper.mouse.click(score.x, score.y)
    await waitFor('the failure on screen', async () => (await textOf(keeper)).includes('服务暂时不可用，请稍后重试'), 30000, 50)
    await waitFor('the refused press answered', () => cloud.forced.length === 0, 30000, 50)
    assert.equal(await keeper.$eval('[data-score]', (el) => el.textContent.trim()), shown)
    assert.deepEqual(counted(cloud, 201).map((r) => r.id), before)
  })

  test('an undo pressed behind a score that meets a 502 takes back nothing else', async () => {
    const shown = await keeper.$eval('[data-score]', (el) => el.textContent.trim())
    const before = counted(cloud, 201).map((r) => r.id)
    const requests = cloud.requests.length
    const score = await stillPoint(await keeper.$('[data-side="home"] [data-stat="point3"]'), 'home +3')
    const undo = await stillPoint(await keeper.$('[data-action="undo"]'), 'the undo')
    // The network error toast shows at most once every 2 s: this failure is read from the cloud's side.
    await cloud.control('delay', { method: 'POST', path: '/user/match/record', ms: 1500 })
    await cloud.control('force', { method: 'POST', path: '/user/match/record', status: 502, body: { code: 502, msg: 'Bad Gateway' }, times: 1 })
    try {
      await keeper.mouse.click(score.x, score.y)
      await keeper.mouse.click(undo.x, undo.y)
      await waitFor('the refused score answered', () => cloud.forced.length === 0, 30000, 50)
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/match/record', ms: 0 })
    }
    // A later press waits behind the undo, so once it is filed the undo has had its turn.
    await pressAndRecord(keeper, cloud, '[data-side="guest"] [data-stat="point2"]', 'guest +2')
    // The undo was meant for the refused score: it takes back nothing that was filed before.
    const sent = cloud.requests.slice(requests).filter((r) => r.path.startsWith('/user/match/record'))
    assert.deepEqual(sent.map((r) => r.method), ['POST', 'POST'], JSON.stringify(sent.map((r) => `${r.method} ${r.path}`)))
    const added = counted(cloud, 201).map((r) => r.id).filter((id) => !before.includes(id))
    assert.equal(added.length, 1)
    assert.deepEqual(counted(cloud, 201).map((r) => r.id), [...before, ...added])
    const [home, guest] = shown.split(':').map((n) => Number(n.trim()))
    await byText(keeper, '[data-score]', `${home} : ${guest + 2}`)
  })

  test('the history fits the window down to its oldest record, which can be deleted', async () => {
    const filler = Array.from({ length: 12 }, (_, i) => ({
      id: 8000 + i, matchId: 201, entityType: 'team', entityId: 101, statType: 'rebound', value: 1, period: 'Q-1',
      recordedAt: `2025-01-01 08:00:${String(10 + i)}`, undoId: 0, undoOf: 0,
    }))
    cloud.state.matches.records.push(...filler)
    await clickText(keeper, 'button', '历史')
    const oldest = await waitFor('the oldest record listed', () => keeper.$('[data-record="8000"]'), 20000, 100)
    const dialog = await keeper.$('.t-dialog')
    await stillPoint(dialog, 'the history dialog')
    assert.ok(await insideWindow(dialog), 'the history dialog lies inside the window')
    const list = await stillPoint(await keeper.$('[data-history]'), 'the history list')
    await keeper.mouse.move(list.x, list.y)
    await waitFor('the oldest record scrolled into reach', async () => {
      await keeper.mouse.wheel({ deltaY: 400 })
      return insideWindow(oldest)
    }, 20000, 100)
    await clickStill(keeper, await oldest.$('button'), 'its delete button')
    await clickText(keeper, '.t-dialog button', '删除')
    await waitFor('the record deleted in the cloud', () => cloud.state.matches.records.find((r) => r.id === 8000).undoId > 0, 20000, 50)
    await shoot(keeper, 'scorekeeper-history-zh.png')
    await keeper.keyboard.press('Escape')
    await waitFor('the history closed', async () => !(await keeper.$('[data-history]')), 20000, 100)
  })

  test("the athlete dialog's button lies inside the window, and marking a player on court keeps the card bright", async () => {
    await clickStill(keeper, await byText(keeper, '[data-mode]', '专业'), 'the pro chip')
    await clickStill(keeper, await waitFor('add athlete', () => keeper.$('[data-side="home"] [data-action="add-athlete"]'), 20000, 100), 'add athlete')
    const add = await byText(keeper, '[data-action="save-athlete"]', '确定添加')
    await stillPoint(add, 'the add button')
    assert.ok(await insideWindow(add), 'the add button lies inside the window')
    await shoot(keeper, 'scorekeeper-athlete-zh.png')
    await keeper.keyboard.press('Escape')
    await waitFor('the athlete dialog closed', async () => !(await keeper.$('[data-athlete-form]')), 20000, 100)

    await clickStill(keeper, await waitFor('a player card', () => keeper.$('[data-player="401"]'), 20000, 100), 'the player card')
    await byText(keeper, '[data-player-badge]', '7')
    await clickText(keeper, '[data-player-panel] button', '上场')
    await waitFor('the player on court in the cloud', () => cloud.state.matches.players.some((p) => p.matchId === 201 && p.memberId === 401 && p.onCourt), 20000, 50)
    await byText(keeper, '[data-player-panel] button', '下场')
    await shoot(keeper, 'scorekeeper-player-zh.png')
    await keeper.keyboard.press('Escape')
    await waitFor('the panel closed', async () => !(await keeper.$('[data-player-panel]')), 20000, 100)
    const opacity = await keeper.$eval('[data-player="401"]', (el) => getComputedStyle(el).opacity)
    assert.equal(opacity, '1')
    await clickStill(keeper, await byText(keeper, '[data-mode]', '基础'), 'the basic chip')
    await waitFor('the basic panel', () => keeper.$('[data-side="home"] [data-stat="point3"]'), 20000, 100)
  })

  test('the next period starts with no team fouls on the score bar', async () => {
    await clickText(keeper, 'button', '下一节')
    await confirmDialog(keeper)
    await byText(keeper, '[data-stage-label]', '第二节')
    await consoleMatch(control, { stage: '第二节', home_fouls: 0 }, 'the console in the second period')
  })

  test('a press right after a confirmation closes counts', async () => {
    // The last test's dialog may still be fading out on a busy machine: its "确定" must not be the one found.
    await waitFor('no dialog shown', () => keeper.$$eval('.t-dialog', (dialogs) => dialogs.every((el) => el.getClientRects().length === 0)), 20000, 50)
    const before = counted(cloud, 201).length
    const score = await stillPoint(await keeper.$('[data-side="guest"] [data-stat="point2"]'), 'guest +2')
    await clickText(keeper, 'button', '下一节')
    await clickText(keeper, '.t-dialog__confirm, .t-dialog button', '确定')
    await keeper.mouse.click(score.x, score.y)
    await waitFor('the press in the cloud', () => counted(cloud, 201).length > before, 20000, 50)
    await byText(keeper, '[data-stage-label]', '第三节')
  })

  test('in English the history names its periods as the period row does', async () => {
    await keeper.evaluate(() => window.localStorage.setItem('app-locale', 'en'))
    await keeper.reload()
    try {
      await byText(keeper, '[data-stage-label]', 'Q3', 30000)
      await shoot(keeper, 'scorekeeper-basic-en.png')
      await clickText(keeper, 'button', 'History')
      await waitFor('a first-period row in English', async () => (await textOf(keeper)).includes('Q1'), 20000)
      const history = await keeper.$eval('[data-history]', (el) => el.innerText)
      assert.ok(!history.includes('第一节'))
      // The statistics are named in English too.
      assert.ok(history.includes('2-pointer'), history)
      assert.ok(!/犯规|罚球|两分|三分/.test(history), history)
      await shoot(keeper, 'scorekeeper-history-en.png')
      await keeper.keyboard.press('Escape')
      await waitFor('the history closed', async () => !(await keeper.$('[data-history]')), 20000, 100)
    } finally {
      await keeper.evaluate(() => window.localStorage.setItem('app-locale', 'zh-cn'))
      await keeper.reload()
    }
    await byText(keeper, '[data-stage-label]', '第三节', 30000)
  })

  test('scores pressed before a period change against a slow cloud count in the period they were pressed in', async () => {
    await waitFor('no dialog shown', () => keeper.$$eval('.t-dialog', (dialogs) => dialogs.every((el) => el.getClientRects().length === 0)), 20000, 50)
    const before = cloud.state.matches.records.map((r) => r.id)
    const fresh = () => cloud.state.matches.records.filter((r) => r.matchId === 201 && !before.includes(r.id))
    const two = await stillPoint(await keeper.$('[data-side="guest"] [data-stat="point2"]'), 'guest +2')
    const three = await stillPoint(await keeper.$('[data-side="home"] [data-stat="point3"]'), 'home +3')
    await cloud.control('delay', { method: 'POST', path: '/user/match/record', ms: 1500 })
    try {
      await keeper.mouse.click(two.x, two.y)
      await keeper.mouse.click(three.x, three.y)
      await clickText(keeper, 'button', '下一节')
      await confirmDialog(keeper)
      await waitFor('both scores in the cloud', () => fresh().length === 2, 20000, 50)
      await waitFor('the fourth period in the cloud', () => cloud.state.matches.matches.find((m) => m.id === 201).currentPeriod === 'Q-4', 20000, 50)
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/match/record', ms: 0 })
    }
    assert.deepEqual(fresh().map((r) => [r.statType, r.period]), [['point2', 'Q-3'], ['point3', 'Q-3']])
    await byText(keeper, '[data-stage-label]', '第四节')
  })

  test("following another producer's room shows its match and its changes, and leaving it comes back", async () => {
    await clickStill(keeper, await byText(keeper, '[data-mode]', '订阅'), 'the subscribe chip')
    await clickStill(keeper, await waitFor('the room', () => keeper.$('[data-room="501"] [data-action="subscribe"]'), 30000, 100), 'subscribe')
    await waitFor('the subscribed toast', async () => (await textOf(keeper)).includes('已订阅「省篮协直播」的直播间'), 20000)
    await byText(keeper, '[data-team="home"]', '青年队')
    await waitFor('the room followed', async () => (await broadcastRooms(cloud)).includes('match-room-501'), 20000)
    await shoot(keeper, 'scorekeeper-subscribe-zh.png')

    cloud.state.matches.records.push({ id: 9901, matchId: 901, entityType: 'team', entityId: 9101, statType: 'point3', value: 1, period: 'Q-2', recordedAt: '2025-06-02 20:00:00', undoId: 0, undoOf: 0 })
    const sent = await cloud.control('room-message', {
      room: 'match-room-501',
      message: { action: 'message', scene: 'director', data: { type: 'addMatchRecord', data: { match_id: 901 }, from_user_id: 3001, platform: 'app' } },
    })
    assert.ok(sent.data.sent >= 1)
    await byText(keeper, '[data-score]', '3 : 0')

    await clickStill(keeper, await byText(keeper, '[data-mode]', '基础'), 'the basic chip')
    await byText(keeper, '[data-team="home"]', '猛龙队')
    await waitFor('the room left', async () => !(await broadcastRooms(cloud)).includes('match-room-501'), 20000)
  })

  test('a room followed when the console quits is not followed by the next broadcast', async () => {
    await clickStill(keeper, await byText(keeper, '[data-mode]', '订阅'), 'the subscribe chip')
    await clickStill(keeper, await waitFor('the room', () => keeper.$('[data-room="501"] [data-action="subscribe"]'), 30000, 100), 'subscribe')
    await waitFor('the room followed', async () => (await broadcastRooms(cloud)).includes('match-room-501'), 20000)
    await control.requestAndClose({ op: 'quit' })
    control = null
    await waitFor('the scorekeeper closed', () => keeperWindows(display).length === 0, 30000)
    await waitFor('the main window back', () => mainOnScreen(display), 30000)
    await startBroadcast()
    await waitFor('the broadcast socket', () => [...cloud.sockets].filter((c) => c.userId === 1001 && c.ws.readyState === 1).length >= 2, 20000)
    // A room asked for now reaches the cloud after anything the new socket said on connecting.
    await main.evaluate(() =>
      window.__velko.invoke('emit_to_all_renderer', { channel: 'director:wss-room', data: { action: 'subscribe', rooms: ['marker-room'] } }),
    )
    await waitFor('the marker room followed', async () => (await broadcastRooms(cloud)).includes('marker-room'), 20000)
    assert.ok(!(await broadcastRooms(cloud)).includes('match-room-501'))
  })
})

describe('a match the competitions manager ends', () => {
  let display
  let cloud
  let host
  let main
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-keeper-ended-'))

  async function startSignedIn() {
    host = await startHost(display, { home, standins: true, env: { TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main', 90000)
    await waitFor('the hall', async () => (await textOf(main)).includes('测试主播'), 60000)
  }

  // The scorekeeper opens on the match bound to the producer's live view.
  async function openKeeper() {
    await openPlugin('scorekeeper', await hubPort(host))
    const keeper = await pageFor(host, 'scorekeeper')
    await byText(keeper, '[data-stage-label]', '第四节', 30000)
    return keeper
  }

  async function pressRefused(keeper) {
    const requests = cloud.requests.length
    const press = await waitFor('home +2', () => keeper.$('[data-side="home"] [data-stat="point2"]'), 20000, 100)
    await clickStill(keeper, press, 'home +2')
    await waitFor('the refusal on screen', async () => (await textOf(keeper)).includes('本场比赛已结束，数据不能再修改'), 20000, 50)
    const sent = cloud.requests.slice(requests).filter((r) => r.method !== 'GET')
    assert.deepEqual(sent.map((r) => `${r.method} ${r.path}`), [])
  }

  before(async () => {
    cloud = await startCloud()
    cloud.state.live.views['1001'].match_id = 201
    Object.assign(cloud.state.matches.matches.find((m) => m.id === 201), { currentPeriod: 'Q-4', status: 1 })
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await signInToHall(main)
  })

  after(async () => {
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  })

  test('the scorekeeper shows it ended and refuses its presses, also after a restart', async () => {
    const keeper = await openKeeper()
    await openPlugin('games', await hubPort(host))
    const games = await pageFor(host, 'games')
    await clickStill(games, await waitFor('the match bar', () => games.$('.match-bar[data-match-id="201"]'), 30000, 100), 'the match bar')
    await clickStill(games, await waitFor('the end button', () => games.$('[data-action="end-match"]'), 20000, 100), 'the end button')
    await clickText(games, '.t-dialog__confirm, .t-dialog button', '确定')
    await waitFor('the match ended in the cloud', () => cloud.state.matches.matches.find((m) => m.id === 201).status === 2, 20000, 50)
    await byText(keeper, '[data-match-status]', '已结束', 20000)
    await pressRefused(keeper)
    await shoot(keeper, 'scorekeeper-ended-zh.png')

    // A requested exit, then the application again with the same profile.
    main.evaluate(() => window.__velko.invoke('close_window', { name: 'main' })).catch(() => null)
    await host.exited
    await host.stop()
    await startSignedIn()
    const again = await openKeeper()
    await byText(again, '[data-match-status]', '已结束', 20000)
    await pressRefused(again)
  })
})

describe('an athlete add whose answer is lost', () => {
  let display
  let cloud
  let host
  let main
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-keeper-lost-'))

  before(async () => {
    cloud = await startCloud()
    cloud.state.live.views['1001'].match_id = 201
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await signInToHall(main)
  })

  after(async () => {
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  })

  test('is not told as failed, and the roster read back refuses the same number again', async () => {
    await openPlugin('scorekeeper', await hubPort(host))
    const keeper = await pageFor(host, 'scorekeeper')
    await byText(keeper, '[data-team="home"]', '猛龙队', 30000)
    await clickStill(keeper, await byText(keeper, '[data-mode]', '专业'), 'the pro chip')
    await waitFor('a player card', () => keeper.$('[data-player="401"]'), 20000, 100)
    const added = () => cloud.state.matches.members.filter((m) => m.name === '赵六')

    // The cloud adds the athlete at once, but its answer comes only after the page gave up waiting.
    await cloud.control('delay', { method: 'POST', path: '/user/participant/member', ms: 20000, after: true })
    await clickStill(keeper, await waitFor('add athlete', () => keeper.$('[data-side="home"] [data-action="add-athlete"]'), 20000, 100), 'add athlete')
    await (await waitFor('the name field', () => keeper.$('[data-field="name"] input'), 20000, 100)).type('赵六')
    await (await keeper.$('[data-field="number"] input')).type('9')
    await clickStill(keeper, await byText(keeper, '[data-action="save-athlete"]', '确定添加'), 'the add button')
    // The user's pointer leaves the button while they wait: a toast under a resting pointer stays.
    await keeper.mouse.move(200, 440)
    pointerTo(display, 0, 0)
    await waitFor('the athlete in the cloud', () => added().length === 1, 20000, 50)
    await waitFor('the unknown outcome told', async () => (await textOf(keeper)).includes('未能确认是否已保存'), 30000, 100)
    assert.ok(!(await textOf(keeper)).includes('添加失败'), 'an add the cloud may have made is not told as failed')
    await cloud.control('delay', { method: 'POST', path: '/user/participant/member', ms: 0 })
    // The roster read back shows the athlete the cloud holds.
    await waitFor('the new card', async () => (await keeper.$$eval('[data-player]', (cards) => cards.map((c) => c.innerText))).some((t) => t.includes('赵六')), 20000, 100)
    await shoot(keeper, 'scorekeeper-athlete-unknown-zh.png')

    // Sending the same athlete again meets the number it now has.
    const posts = () => cloud.requests.filter((r) => r.method === 'POST' && r.path === '/user/participant/member').length
    const postsBefore = posts()
    await clickStill(keeper, await byText(keeper, '[data-action="save-athlete"]', '确定添加'), 'the add button again')
    await waitFor('the duplicate number refused', async () => (await textOf(keeper)).includes('该球队已有 9 号运动员，请更换号码'), 20000, 100)
    assert.equal(posts(), postsBefore)
    assert.equal(added().length, 1)
  })
})

describe('presses the match or the account no longer takes', () => {
  let display
  let cloud
  let host
  let main
  let control
  let notifications
  let port
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-keeper-leaving-'))
  const controlPath = path.join(home, 'console.sock')
  const match201 = () => cloud.state.matches.matches.find((m) => m.id === 201)
  const recordRequests = (since) => cloud.requests.slice(since).filter((r) => r.path === '/user/match/record' && r.method === 'POST')

  before(async () => {
    cloud = await startCloud()
    cloud.state.live.views['1001'].match_id = 201
    Object.assign(match201(), { currentPeriod: 'Q-1', status: 1 })
    notifications = await startNotificationService()
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai', ...notifications.env } })
    main = await pageFor(host, 'main')
    await signInToHall(main)
    port = await hubPort(host)
    await main.click('[data-test="menu-openLive"]')
    control = await connectConsole(controlPath)
    assert.deepEqual(await control.request({ op: 'wait', cmd: 'set_pro_certified', count: 1, timeout_ms: 60000 }), { ok: true, count: 1 })
    // The broadcast has the match once the console shows it; the host tells the desktop only what a
    // hidden main window cannot show.
    await consoleMatch(control, { stage: '第一节' }, 'the match on the console')
    await waitFor('the main window hidden', () => !mainOnScreen(display), 30000)
  })

  after(async () => {
    control?.close()
    await host?.stop()
    await display?.stop()
    await notifications?.stop()
    await cloud?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  })

  test("the console's statistics shortcuts on an ended match send nothing and say why", async () => {
    const since = cloud.requests.length
    match201().status = 2
    try {
      // One text is told once while it is still on screen: the undo's refusal, the same words right after the
      // score's, may be that same notification.
      const shown = notifications.shown.length
      for (const data of [{ action: 'score2', side: 'home' }, { action: 'undo' }]) {
        await control.request({ op: 'event', event: 'stats_shortcut', data })
        // The main window is hidden during the broadcast: its refusal reaches the desktop.
        await waitFor('the refusal on the desktop', () =>
          notifications.shown.slice(shown).some((n) => n.body.includes('本场比赛已结束，数据不能再修改')), 20000, 50).catch((error) => {
          const told = host.linesMatching(/^\[通知\]/).concat(host.linesMatching(/^\[通知\]/, host.stderr))
          throw new Error(`${error.message}; shown: ${JSON.stringify(notifications.shown.map((n) => n.body))}; the host: ${JSON.stringify(told)}`)
        })
      }
    } finally {
      match201().status = 1
    }
    const changes = cloud.requests.slice(since).filter((r) => r.method !== 'GET' && r.path.startsWith('/user/match/record'))
    assert.deepEqual(changes.map((r) => `${r.method} ${r.path}`), [])
  })

  test('scores still waiting behind a slow cloud when the account signs out reach the cloud with its token', async () => {
    await openPlugin('scorekeeper', port)
    const keeper = await pageFor(host, 'scorekeeper')
    await byText(keeper, '[data-stage-label]', '第一节', 30000)
    const since = cloud.requests.length
    const filedBefore = cloud.state.matches.records.length
    const press = await stillPoint(await waitFor('home +2', () => keeper.$('[data-side="home"] [data-stat="point2"]'), 20000, 100), 'home +2')
    await cloud.control('delay', { method: 'POST', path: '/user/match/record', ms: 6000 })
    try {
      for (let i = 0; i < 3; i++) await keeper.mouse.click(press.x, press.y)
      // The first is on its way; the two after it wait for its reply.
      await waitFor('the first score sent', () => recordRequests(since).length === 1, 20000, 50)
      // The user centre's sign-out, which the main window carries out.
      await keeper.evaluate(() => window.__velko.invoke('emit_to_all_renderer', { channel: 'account:logout-request', data: null }))
      await waitForRoute(main, '/login', 60000)
      const sent = await waitFor('all three scores sent', () => (recordRequests(since).length === 3 ? recordRequests(since) : null), 20000, 50)
      assert.deepEqual(sent.map((r) => r.headers.authorization), Array(3).fill('Bearer seed-token-1001'))
      await waitFor('all three scores filed', () => cloud.state.matches.records.length === filedBefore + 3, 30000, 100)
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/match/record', ms: 0 })
    }
  })
})

describe('a match the statistics window starts', () => {
  let display
  let cloud
  let host
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-keeper-start-'))

  before(async () => {
    cloud = await startCloud()
    cloud.state.live.views['1001'].match_id = 201
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { TZ: 'Asia/Shanghai' } })
    const main = await pageFor(host, 'main')
    await signInToHall(main)
  })

  after(async () => {
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  })

  test("shows as started in the competitions manager, whose match dialog offers to end it, without a refresh", async () => {
    const port = await hubPort(host)
    await openPlugin('games', port)
    const games = await pageFor(host, 'games')
    const status = () => games.$eval('.match-bar[data-match-id="201"] .match-bar__status', (el) => el.textContent.trim()).catch(() => '')
    await waitFor('the match listed as not started', async () => (await status()) === '未开始', 30000, 100)
    await openPlugin('scorekeeper', port)
    const keeper = await pageFor(host, 'scorekeeper')
    await clickText(keeper, 'button', '开始比赛（进入第一节）')
    await confirmDialog(keeper)
    await waitFor('the match started in the cloud', () => cloud.state.matches.matches.find((m) => m.id === 201).status === 1, 20000, 50)
    await waitFor('the match listed as started', async () => (await status()) === '进行中', 20000, 100)
    await shoot(games, 'games-started-list-zh.png')
    await clickStill(games, await games.$('.match-bar[data-match-id="201"]'), 'the match bar')
    await byText(games, '[data-action="end-match"]', '结束比赛', 20000)
    await shoot(games, 'games-started-dialog-zh.png')
    if (shots) {
      await games.evaluate(() => window.localStorage.setItem('app-locale', 'en'))
      await games.reload()
      try {
        await waitFor('the match listed as started in English', async () => (await status()) === 'Live', 30000, 100)
        await shoot(games, 'games-started-list-en.png')
        await clickStill(games, await games.$('.match-bar[data-match-id="201"]'), 'the match bar')
        await byText(games, '[data-action="end-match"]', 'End match', 20000)
        await shoot(games, 'games-started-dialog-en.png')
      } finally {
        await games.evaluate(() => window.localStorage.setItem('app-locale', 'zh-cn'))
      }
    }
  })
})

describe("an account's state kept in page storage", () => {
  let display
  let cloud
  let host
  let main
  let control
  let port
  let center
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-keeper-accounts-'))
  const controlPath = path.join(home, 'console.sock')
  // The second account, B, with a phone of its own.
  const secondUser = { id: 1002, phone: '13900139000', password: '', nickname: '第二主播', avatar: '', gender: 0, groupId: 0, status: 1 }
  const stored = (key) => main.evaluate((k) => localStorage.getItem(k), key)

  before(async () => {
    cloud = await startCloud()
    cloud.state.auth.users.push({ ...secondUser })
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: controlPath, TZ: 'Asia/Shanghai' } })
    main = await pageFor(host, 'main')
    await signInToHall(main)
    port = await hubPort(host)
  })

  after(async () => {
    control?.close()
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  })

  async function openUserCenter() {
    await clickStill(main, await main.waitForSelector('[data-test="user-card"]', { visible: true, timeout: 30000 }), 'the user card')
    center = await pageFor(host, 'user-center', 60000)
    await waitForRoute(center, '/plugin/user-center', 30000)
  }

  // " 退出登录 " in the user centre, then "退出" in its question; the main window shows the sign-in page.
  async function signOutFromUserCenter() {
    await clickText(center, '[data-test="uc-logout"]', '退出登录')
    await waitFor('the sign-out question', async () => (await textOf(center)).includes('退出登录会先关闭导播台'), 30000, 100)
    await clickText(center, '.t-dialog__footer button', '退出')
    await waitForRoute(main, '/login', 60000)
  }

  // The statistics window in subscribe mode once its list of rooms has come in.
  async function openKeeperOnRooms() {
    await openPlugin('scorekeeper', port)
    const keeper = await pageFor(host, 'scorekeeper')
    await waitForRoute(keeper, '/plugin/technical-statistics', 30000)
    await waitFor('the room list', () => keeper.$('[data-room="501"]'), 30000, 100)
    return keeper
  }

  test("a room A follows during a broadcast stays A's: B signing in next finds no subscription", async () => {
    // The user centre is opened from the hall, which the broadcast hides.
    await openUserCenter()
    await main.click('[data-test="menu-openLive"]')
    control = await connectConsole(controlPath)
    assert.deepEqual(await control.request({ op: 'wait', cmd: 'set_pro_certified', count: 1, timeout_ms: 60000 }), { ok: true, count: 1 })

    // A puts match 202 on the broadcast in the competitions manager.
    await openPlugin('games', port)
    const games = await pageFor(host, 'games')
    await clickStill(games, await waitFor('match 202', () => games.$('.match-bar[data-match-id="202"]'), 30000, 100), 'match 202')
    await clickText(games, '.t-dialog button', '同步到画面')
    await waitFor('match 202 kept for A', async () => (await stored('live.currentMatchId.1001')) === '202', 20000, 100)

    // A follows another producer's room in the statistics window.
    await openPlugin('scorekeeper', port)
    const keeper = await pageFor(host, 'scorekeeper')
    await clickStill(keeper, await byText(keeper, '[data-mode]', '订阅', 30000), 'the subscribe chip')
    await clickStill(keeper, await waitFor('the room', () => keeper.$('[data-room="501"] [data-action="subscribe"]'), 30000, 100), 'subscribe')
    await waitFor('the room followed', async () => (await broadcastRooms(cloud)).includes('match-room-501'), 20000)

    // The sign-out stops the console, and the host closes the tool windows with it.
    await signOutFromUserCenter()
    control.close()
    control = null
    await waitFor('the statistics window closed', () => keeperWindows(display).length === 0, 30000)

    await signIn(main, cloud, { phone: secondUser.phone })
    await waitForRoute(main, '/', 60000)
    const keeperOfB = await openKeeperOnRooms()
    await waitFor('the window on its own account', async () => (await textOf(keeperOfB)).includes('可订阅的直播间'), 30000, 100)
    assert.equal(await keeperOfB.$('[data-active-room]'), null, "no subscription of A's")
    assert.ok(await keeperOfB.$('[data-room="501"] [data-action="subscribe"]'), 'room 501 offered to B, not followed')
    assert.ok(!(await textOf(keeperOfB)).includes('已恢复订阅'))
    assert.deepEqual(
      [await stored('velko.subscribe.active.1002'), await stored('live.currentMatchId.1002')],
      [null, null],
    )
  })

  test('A signing back in finds the match it put on the broadcast and the room it followed', async () => {
    await openUserCenter()
    await signOutFromUserCenter()
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    assert.equal(await stored('live.currentMatchId.1001'), '202')
    const keeper = await openKeeperOnRooms()
    await waitFor('the room followed again', () => keeper.$('[data-active-room]'), 30000, 100)
    await byText(keeper, '[data-team="home"]', '青年队', 30000)
  })
})

describe('reads the scorekeeper could not make', () => {
  let display
  let cloud
  let host
  let keeper
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-keeper-reads-'))
  // A read fails once the client's two retries of a GET have failed too.
  const badGateway = (method, path) => cloud.control('force', { method, path, status: 502, body: { code: 502, msg: 'Bad Gateway' }, times: 3 })
  const failedLine = (name) => keeper.$(`[data-test="${name}-failed"]`)
  const toastShown = (text) => byText(keeper, '.t-message', text)

  before(async () => {
    cloud = await startCloud()
    cloud.state.live.views['1001'].match_id = 201
    display = await startDisplay()
    host = await startHost(display, { home, standins: true, env: { TZ: 'Asia/Shanghai' } })
    await signInToHall(await pageFor(host, 'main'))
  })

  after(async () => {
    await host?.stop()
    await display?.stop()
    await cloud?.stop()
    fs.rmSync(home, { recursive: true, force: true })
  })

  test('a match, its figures and its records that could not be read say so, not "no matches", zeros or "no records"; 重试 reads them', async () => {
    await badGateway('GET', '/user/match/201')
    await openPlugin('scorekeeper', await hubPort(host))
    keeper = await pageFor(host, 'scorekeeper')
    await byText(keeper, '[data-test="match-failed"] .not-read__text', '赛程未能读取', 30000)
    assert.equal(await keeper.$('[data-no-match]'), null, 'a match that could not be read is not an event without matches')
    await shoot(keeper, 'scorekeeper-match-not-read-zh.png')

    // The match is read again; its figures meet a 502 and are not shown as 0 : 0 for a fact.
    await badGateway('GET', '/user/match/stat')
    await clickStill(keeper, await keeper.$('[data-test="match-retry"]'), 'the retry')
    await byText(keeper, '[data-team="home"]', '猛龙队', 20000)
    await byText(keeper, '[data-test="stat-failed"] .not-read__text', '比分与球员统计未能读取')
    assert.equal(await failedLine('match'), null)
    await clickStill(keeper, await byText(keeper, '[data-mode]', '专业'), 'the pro chip')
    await waitFor('the pro columns', () => keeper.$('[data-side="home"] [data-action="team-panel"]'), 20000, 100)
    assert.ok(!(await textOf(keeper)).includes('暂无运动员'), 'athletes that could not be read are not "no athletes"')
    await shoot(keeper, 'scorekeeper-stat-not-read-zh.png')
    await clickStill(keeper, await keeper.$('[data-test="stat-retry"]'), 'the retry')
    await waitFor('the athletes read', () => keeper.$('[data-side="home"] [data-player]'), 20000, 100)
    assert.equal(await failedLine('stat'), null)

    // The history: records that could not be read are not "no records in this match yet".
    await clickStill(keeper, await byText(keeper, '[data-mode]', '基础'), 'the basic chip')
    await badGateway('GET', '/user/match/record/list')
    await clickText(keeper, '[data-action="history"]', '历史')
    await byText(keeper, '[data-test="history-failed"] .not-read__text', '历史记录未能读取', 20000)
    assert.ok(!(await textOf(keeper)).includes('本场还没有记录'))
    await clickStill(keeper, await keeper.$('[data-test="history-retry"]'), 'the retry')
    await waitFor('the records read', async () => !(await failedLine('history')), 20000, 100)
    await keeper.keyboard.press('Escape')
    await waitFor('the history closed', async () => !(await keeper.$('[data-history]')), 20000, 100)

    if (shots) {
      await keeper.evaluate(() => window.localStorage.setItem('app-locale', 'en'))
      try {
        await badGateway('GET', '/user/match/201')
        await keeper.reload()
        await byText(keeper, '[data-test="match-failed"] .not-read__text', 'The match could not be read', 30000)
        await shoot(keeper, 'scorekeeper-match-not-read-en.png')
        await badGateway('GET', '/user/match/stat')
        await clickStill(keeper, await keeper.$('[data-test="match-retry"]'), 'the retry')
        await byText(keeper, '[data-test="stat-failed"] .not-read__text', 'The score and player statistics could not be read', 20000)
        await shoot(keeper, 'scorekeeper-stat-not-read-en.png')
        await clickStill(keeper, await keeper.$('[data-test="stat-retry"]'), 'the retry')
        await waitFor('the figures read', async () => !(await failedLine('stat')), 20000, 100)
      } finally {
        await keeper.evaluate(() => window.localStorage.setItem('app-locale', 'zh-cn'))
        await keeper.reload()
        await byText(keeper, '[data-team="home"]', '猛龙队', 30000)
      }
    }
  })

  test('a camera permission that could not be read is not "not certified": the time switch says so, and 重试 reads it', async () => {
    await badGateway('GET', '/user/live/remote/camera/permission')
    await clickStill(keeper, await byText(keeper, '[data-mode]', '订阅'), 'the subscribe chip')
    await byText(keeper, '[data-test="permission-failed"] .not-read__text', '订阅时间的使用权限未能读取', 20000)
    await clickStill(keeper, await keeper.$('[data-action="time"]'), 'the time switch')
    await toastShown('订阅时间的使用权限未能读取')
    assert.ok(!(await textOf(keeper)).includes('需要认证'), 'a permission not read asks nobody to certify')
    await shoot(keeper, 'scorekeeper-permission-not-read-zh.png')
    if (shots) {
      await keeper.evaluate(() => window.localStorage.setItem('app-locale', 'en'))
      await badGateway('GET', '/user/live/remote/camera/permission')
      await keeper.reload()
      await byText(keeper, '[data-test="permission-failed"] .not-read__text', 'The permission for the subscribe time could not be read', 30000)
      await shoot(keeper, 'scorekeeper-permission-not-read-en.png')
      await keeper.evaluate(() => window.localStorage.setItem('app-locale', 'zh-cn'))
      await badGateway('GET', '/user/live/remote/camera/permission')
      await keeper.reload()
      await byText(keeper, '[data-test="permission-failed"] .not-read__text', '订阅时间的使用权限未能读取', 30000)
    }

    // Read again, the answer is a fact: this account is not certified, and the switch asks it to certify.
    await clickStill(keeper, await keeper.$('[data-test="permission-retry"]'), 'the retry')
    await waitFor('the permission read', async () => !(await failedLine('permission')), 20000, 100)
    await clickStill(keeper, await keeper.$('[data-action="time"]'), 'the time switch')
    await waitFor('the certification question', async () => (await textOf(keeper)).includes('需要认证'), 20000, 100)
    await clickText(keeper, '.t-dialog__footer button', '取消')
    await clickStill(keeper, await byText(keeper, '[data-mode]', '基础'), 'the basic chip')
  })
})
