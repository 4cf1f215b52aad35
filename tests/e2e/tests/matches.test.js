// The competitions manager and the camera positions in the real host against the stand-in cloud: a hub
// client asks for each window with "plugin:open", and the test then works in it as a producer does.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { execFile } = require('node:child_process')
const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { repo, waitFor, startDisplay, startHost, pageFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const session = require('../support/session')
const { byText, clickStill, clickText } = require('../support/clicks')
const { realPointer } = require('../support/pointer')
const { waitForRoute } = session
const { watchTexts, watchedTexts } = require('../support/pages')

const coverPng = path.join(os.tmpdir(), `velko-e2e-cover-${process.pid}.png`)
// A 1 x 1 PNG: enough for the upload and for the page to show it.
const onePixelPng = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')

async function hubPort(host) {
  const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
  return Number(line.match(/(\d+)$/)[1])
}

// The newcomer's tool: a hub client that sends "plugin:open".
function openPlugin(pluginId, port) {
  return new Promise((resolve, reject) => {
    execFile(process.execPath, [path.join(repo, 'tools', 'open-plugin.js'), pluginId, '--port', String(port)], (error, stdout, stderr) =>
      error ? reject(new Error(stderr || error.message)) : resolve(stdout),
    )
  })
}

// Types into the input as a user does: click it, select what is there, type; then the input shows it.
async function typeInto(page, selector, text) {
  const input = await waitFor(`input ${selector}`, () => page.$(selector), 20000, 100)
  await clickStill(page, input, `input ${selector}`)
  await waitFor(`focus in ${selector}`, () => input.evaluate((el) => el === document.activeElement), 20000, 50)
  await page.keyboard.down('Control')
  await page.keyboard.press('KeyA')
  await page.keyboard.up('Control')
  await page.keyboard.type(text)
  await waitFor(`"${text}" in ${selector}`, () => input.evaluate((el, want) => el.value === want, text), 20000, 50)
}

// Every popup (option list, date or time panel) closed, so nothing lies over the form any more.
const popupsClosed = (page) =>
  waitFor('the popups to close', () => page.$$eval('.t-popup', (els) => els.every((el) => el.getClientRects().length === 0)), 20000, 50)

// Opens a select and picks the option with that text, as a user does: the list has come in, the option is
// clicked, the select shows the choice and the list has gone.
async function choose(page, fieldSelector, optionText) {
  const field = await waitFor(`select ${fieldSelector}`, () => page.$(fieldSelector), 20000, 100)
  await clickStill(page, field, `select ${fieldSelector}`)
  await clickText(page, '.t-select-option', optionText)
  await waitFor(`"${optionText}" shown in ${fieldSelector}`, () => field.$eval('input', (el, want) => el.value === want, optionText), 20000, 50)
  await popupsClosed(page)
}

// Toasts sit over the tabs for a few seconds; a user waits for them before clicking there.
const toastsGone = (page) => waitFor('the toasts to go', async () => (await page.$$('.t-message')).length === 0, 20000, 100)

// Fills the open match dialog's date, time and the two teams as a user does.
async function fillMatch(page, { date, time, home, guest }) {
  await typeInto(page, '[data-field="match-date"] input', date)
  await page.keyboard.press('Enter')
  await popupsClosed(page)
  await typeInto(page, '[data-field="match-time"] input', time)
  await clickText(page, '.t-popup button', '确定')
  await popupsClosed(page)
  await choose(page, '[data-field="home-team"]', home)
  await choose(page, '[data-field="guest-team"]', guest)
}

const openDialog = (page) => page.$('.t-dialog__ctx .t-dialog')

// The dialog on screen, if any (the manager keeps closed dialogs in the page, hidden).
async function visibleDialogOf(page) {
  for (const dialog of await page.$$('.t-dialog__ctx .t-dialog')) {
    if (await dialog.evaluate((el) => el.getClientRects().length > 0)) return dialog
  }
  return null
}

// The event tab whose label starts with `prefix` ("赛程(", "球队("), whatever its count, clicked.
async function clickTab(page, prefix) {
  const label = await waitFor(`the ${prefix} tab`, () =>
    page.$$eval('.t-tabs__nav-item', (els, want) => els.map((el) => el.textContent.trim()).find((text) => text.startsWith(want)), prefix), 20000, 100)
  await clickText(page, '.t-tabs__nav-item', label)
}


// Chooses the test cover in the open dialog's image box and waits until it is uploaded.
async function giveCover(games) {
  const coverBox = await waitFor('the cover box', () => games.$('.t-dialog .image-upload__box'), 20000, 100)
  const [chooser] = await Promise.all([games.waitForFileChooser(), clickStill(games, coverBox, 'the cover box')])
  await chooser.accept([coverPng])
  await waitFor('the cover to be uploaded', () => games.$('.t-dialog .image-upload__image'), 20000, 100)
}

// The second account, B, with a phone of its own.
const secondUser = { id: 1002, phone: '13900139000', password: '', nickname: '第二主播', avatar: '', gender: 0, groupId: 0, status: 1 }

// Every toast text the page shows from now on, kept after the toast has gone.
const recordToasts = (page) =>
  page.evaluate(() => {
    window.__e2eToasts = []
    const look = () => {
      for (const el of document.querySelectorAll('.t-message')) {
        const text = el.textContent.trim()
        if (text && !window.__e2eToasts.includes(text)) window.__e2eToasts.push(text)
      }
    }
    new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true })
  })

describe('events and matches, and camera positions', () => {
  let display
  let cloud
  let host
  let main
  let port
  let dialogs

  before(async () => {
    fs.writeFileSync(coverPng, onePixelPng)
    display = await startDisplay()
    cloud = await startCloud()
    dialogs = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-dialogs-'))
    host = await startHost(display, { standins: true, env: { TZ: 'Asia/Shanghai', VELKO_TEST_DIALOGS: dialogs } })
    main = await pageFor(host, 'main')
    await session.signInThroughHost(main)
    await main.evaluate(async () => {
      window.__e2eCurrent = []
      await window.__velko.listen('match:current-changed', (payload) => window.__e2eCurrent.push(payload))
    })
    port = await hubPort(host)
  })

  after(async () => {
    if (host) await host.stop()
    if (cloud) await cloud.stop()
    if (display) await display.stop()
    fs.rmSync(coverPng, { force: true })
    if (dialogs) fs.rmSync(dialogs, { recursive: true, force: true })
  })

  // " 退出登录 " in the user centre (opened from the hall's user card), then "退出" in its question; the
  // main window carries the sign-out out and shows the sign-in page.
  async function signOutFromUserCenter() {
    await clickStill(main, await main.waitForSelector('[data-test="user-card"]', { visible: true, timeout: 30000 }), 'the user card')
    const center = await pageFor(host, 'user-center', 60000)
    await clickText(center, '[data-test="uc-logout"]', '退出登录')
    await waitFor('the sign-out question', () => center.evaluate(() => document.body.innerText.includes('退出登录会先关闭导播台')), 30000, 100)
    await clickText(center, '.t-dialog__footer button', '退出')
    await waitForRoute(main, '/login', 60000)
  }

  // B signs in on this computer; every window takes the account.
  async function signInSecondAccount() {
    if (!cloud.state.auth.users.some((u) => u.id === secondUser.id)) cloud.state.auth.users.push({ ...secondUser })
    const b = await session.signIn(main, cloud, { phone: secondUser.phone })
    await waitForRoute(main, '/', 60000)
    return b
  }

  // B opens the competitions manager in the window A used: once B's own (empty) event list shows, the window
  // has had every reply it was waiting for before that list was asked.
  async function openManagerAsSecondAccount() {
    await openPlugin('games', port)
    const games = await pageFor(host, 'games')
    await waitForRoute(games, '/plugin/games', 30000)
    await byText(games, '.games__empty', '暂无赛事', 30000)
    return games
  }

  // What B's token carried: only reads, none of them about A's event or matches.
  function assertNothingOfTheFirstAccountSent(token, since) {
    const sent = cloud.requests.slice(since).filter((r) => r.headers.authorization === `Bearer ${token}`)
    const foreign = sent.filter(
      (r) => r.method !== 'GET' || ['eventId', 'matchId', 'gameId', 'id'].some((key) => ['1', '201', '202', '203', '204'].includes(r.query[key])),
    )
    assert.deepEqual(foreign.map((r) => `${r.method} ${r.path} ${JSON.stringify(r.query)}`), [])
  }

  test('"plugin:open" "games" and "camera-position" open the two tool windows', async () => {
    await openPlugin('games', port)
    const games = await pageFor(host, 'games')
    assert.equal(await games.evaluate(() => location.hash), '#/plugin/games')
    await byText(games, '.toolbox__title', '赛事管理')
    await openPlugin('camera-position', port)
    const cameras = await pageFor(host, 'camera-position')
    assert.equal(await cameras.evaluate(() => location.hash), '#/plugin/camera-position')
    await byText(cameras, '.toolbox__title', '机位管理')
  })

  test('the manager lists the seeded event and its matches', async () => {
    const games = await pageFor(host, 'games')
    await byText(games, '.games__event-name', '城市篮球联赛')
    await byText(games, '.match-bar__name', '猛龙队')
    const bars = await games.$$('.match-bar')
    assert.equal(bars.length, 4, 'one bar per seeded match')
    const statuses = await games.$$eval('.match-bar__status', (tags) => tags.map((t) => t.textContent.trim()))
    assert.deepEqual(statuses, ['未开始', '进行中', '已结束', '已结束'])
    // Start times are read in local time (the host runs in UTC+8 here).
    const first = await games.$eval('.match-bar .match-bar__start', (el) => [el.children[0].textContent.trim(), el.children[1].textContent.trim()])
    assert.deepEqual(first, ['25/06/01', '19:30'])
  })

  test('with a slow cloud an event not read yet shows its counts as loading, never as zero or none', async () => {
    const games = await pageFor(host, 'games')
    const { matches } = cloud.state
    matches.events.push({ ...matches.events[0], id: 77, name: '慢速邀请赛' })
    matches.teams.push({ id: 771, eventId: 77, name: '迟到队', shortName: '迟到', avatar: null })
    matches.matches.push({ ...matches.matches[0], id: 772, eventId: 77 })
    await clickText(games, '[data-action="refresh"]', '刷新')
    const item = await byText(games, '.games__event-name', '慢速邀请赛')
    for (const path of ['/user/match/list', '/user/participant/list']) await cloud.control('delay', { method: 'GET', path, ms: 1500 })
    await watchTexts(games, '.games__detail .t-tabs__nav, .games__detail .t-tab-panel')
    try {
      await clickStill(games, item, 'the new event')
      await waitFor('the answered counts', async () => (await games.$eval('.games__detail', (el) => el.innerText)).includes('赛程(1)'), 20000)
    } finally {
      for (const path of ['/user/match/list', '/user/participant/list']) await cloud.control('delay', { method: 'GET', path, ms: 0 })
    }
    const seen = await watchedTexts(games)
    // The first text is the seeded event's, from before the click.
    const beforeAnswer = seen.slice(1, seen.findIndex((text) => text.includes('赛程(1)')))
    assert.ok(beforeAnswer.some((text) => text.includes('赛程(…)')), JSON.stringify(seen))
    assert.ok(beforeAnswer.every((text) => !/\((0|4)\)|暂无赛程/.test(text)), JSON.stringify(seen))
    // Back to the seeded event for the tests that follow.
    await clickText(games, '.games__event-name', '城市篮球联赛')
    await byText(games, '.match-bar__name', '猛龙队')
  })

  test('editing the seeded event: Escape is for the date panel first, the date checks follow both fields, and an untouched save keeps what is stored', async () => {
    const games = await pageFor(host, 'games')
    const dialogText = () => games.evaluate(() => document.querySelector('.t-dialog__ctx .t-dialog')?.textContent ?? '')
    // Two frames after a key the dialog would be leaving if the key closed it.
    const dialogStays = async () => {
      await games.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))
      const open = await games.evaluate(() => {
        const ctx = document.querySelector('.t-dialog__ctx')
        return Boolean(ctx) && ctx.getClientRects().length > 0 && !ctx.closest('[class*="-leave-"]') && !ctx.querySelector('[class*="-leave-"]')
      })
      assert.ok(open, 'the event dialog is still open')
    }
    const leaveDates = async () => clickStill(games, await games.$('input[data-field="name"], [data-field="name"] input'), 'the name field')
    const setDate = async (field, date) => {
      await typeInto(games, `[data-field="${field}"] input`, date)
      await games.keyboard.press('Enter')
      await popupsClosed(games)
    }

    const menu = await waitFor('the event menu', () => games.$('.games__event[data-event-id="1"] [data-action="event-menu"]'), 20000, 100)
    await clickStill(games, menu, 'the event menu')
    await clickText(games, '.t-dropdown__item', '编辑')
    await waitFor('the event dialog', () => openDialog(games), 20000, 100)
    await waitFor('the stored short name and co-organiser in the form', () =>
      games.evaluate(() => {
        const value = (field) => document.querySelector(`input[data-field="${field}"], [data-field="${field}"] input`)?.value
        return value('short_name') === '城市联赛' && value('organizer') === '体育中心'
      }), 20000, 100)

    // Escape with the date panel open closes the panel, not the dialog.
    const start = await waitFor('the start date', () => games.$('[data-field="start_date"] input'), 20000, 100)
    await clickStill(games, start, 'the start date')
    await waitFor('the date panel', () => games.$$eval('.t-popup', (els) => els.some((el) => el.getClientRects().length > 0)), 20000, 50)
    await games.keyboard.press('Escape')
    await popupsClosed(games)
    await dialogStays()

    // A start after the end is reported on leaving the field; correcting the end clears it.
    await setDate('start_date', '2025-07-05')
    await leaveDates()
    await waitFor('the start-date message', async () => (await dialogText()).includes('开始日期不能晚于结束日期'), 20000, 100)
    await setDate('over_date', '2025-07-31')
    await leaveDates()
    await waitFor('the start-date message to clear', async () => !(await dialogText()).includes('开始日期不能晚于结束日期'), 20000, 100)
    assert.ok(!(await dialogText()).includes('结束日期不能早于开始日期'))

    // The form has changes: Escape keeps it.
    await games.keyboard.press('Escape')
    await dialogStays()

    // Back to the stored dates; the seeded event has no cover, which the form requires, so one is given.
    // Saved without another change: the cloud keeps its short name and co-organiser.
    await setDate('start_date', '2025-06-01')
    await setDate('over_date', '2025-06-30')
    await giveCover(games)
    await clickText(games, '.t-dialog button', '保存')
    const edit = await waitFor('the event edit', () => cloud.requests.find((r) => r.method === 'PUT' && r.path === '/user/event'), 20000, 100)
    assert.equal(edit.body.shortName, '城市联赛')
    assert.equal(edit.body.coOrganizer, '体育中心')
    assert.equal(edit.body.organizer, '市篮球协会')
    const stored = cloud.state.matches.events.find((e) => e.id === 1)
    assert.equal(stored.shortName, '城市联赛')
    assert.equal(stored.coOrganizer, '体育中心')
    await waitFor('the dialog to close', async () => {
      const dialog = await openDialog(games)
      return !dialog || (await dialog.evaluate((el) => el.getClientRects().length === 0))
    }, 20000, 100)
    await toastsGone(games)
  })

  test('a producer creates an event with a cover, adds two teams and a match, then edits the match', async () => {
    const games = await pageFor(host, 'games')
    await clickText(games, 'button', '添加赛事')
    await waitFor('the event dialog', () => openDialog(games), 20000, 100)
    await giveCover(games)
    await typeInto(games, '[data-field="name"] input, input[data-field="name"]', '夏季邀请赛')
    await choose(games, '[data-field="sport_id"]', '篮球')
    await clickText(games, '.t-dialog button', '确认')
    await byText(games, '.games__event-name', '夏季邀请赛')

    const created = await waitFor('the event in the cloud', () => cloud.state.matches.events.find((e) => e.name === '夏季邀请赛'), 20000, 100)
    assert.match(created.cover, /^\/uploads\//)
    assert.ok(cloud.state.storage.files[created.cover], 'the cover file is stored')
    assert.equal(created.sportId, 1)
    // The new event is the current one.
    await byText(games, '.games__event--current .games__event-name', '夏季邀请赛')

    await toastsGone(games)
    await clickText(games, '.t-tabs__nav-item', '球队(0)')
    for (const name of ['蓝鲸队', '红隼队']) {
      await clickText(games, 'button', '球队')
      await waitFor('the team dialog', () => openDialog(games), 20000, 100)
      await typeInto(games, '[data-field="team-name"] input, input[data-field="team-name"]', name)
      await clickText(games, '.t-dialog button', '确认')
      await byText(games, '.games__team-name', name)
    }
    await byText(games, '.t-tabs__nav-item', '球队(2)')

    await toastsGone(games)
    await clickText(games, '.t-tabs__nav-item', '赛程(0)')
    await clickText(games, 'button', '添加赛程')
    await waitFor('the match dialog', () => openDialog(games), 20000, 100)
    await fillMatch(games, { date: '2025-06-01', time: '19:30', home: '蓝鲸队', guest: '红隼队' })
    await typeInto(games, '[data-field="match-place"] input, input[data-field="match-place"]', '一号馆')
    await clickText(games, '.t-dialog button', '保存')
    await byText(games, '.t-tabs__nav-item', '赛程(1)')

    const match = cloud.state.matches.matches.find((m) => m.eventId === created.id)
    assert.equal(match.startTime, '2025-06-01 19:30:00')
    assert.equal(match.place, '一号馆')
    const sides = cloud.state.matches.links.filter((l) => l.matchId === match.id).map((l) => l.side).sort()
    assert.deepEqual(sides, ['guest', 'home'])
    await byText(games, '.match-bar__name', '蓝鲸队')

    await clickStill(games, await waitFor('the new bar', () => games.$(`.match-bar[data-match-id="${match.id}"]`), 20000, 100), 'the new bar')
    await waitFor('the match dialog', () => openDialog(games), 20000, 100)
    await typeInto(games, '[data-field="match-place"] input, input[data-field="match-place"]', '二号馆')
    await clickText(games, '.t-dialog button', '保存')
    await waitFor('the edit in the cloud', () => cloud.state.matches.matches.find((m) => m.id === match.id).place === '二号馆', 20000, 100)
    const edits = cloud.requests.filter((r) => r.method === 'PUT' && r.path === '/user/match')
    assert.equal(edits.length, 1)
    // The unchanged sides were not sent again.
    assert.equal(cloud.requests.filter((r) => r.path === '/user/match/participant').length, 2)
  })

  test('"同步到画面" makes a match current, and the main window sees it', async () => {
    const games = await pageFor(host, 'games')
    await toastsGone(games)
    await clickText(games, '.games__event-name', '城市篮球联赛')
    await clickStill(games, await waitFor('the seeded match', () => games.$('.match-bar[data-match-id="202"]'), 20000, 100), 'the seeded match')
    await clickText(games, '.t-dialog button', '同步到画面')
    const payload = await waitFor('match:current-changed in the main window', async () => (await main.evaluate(() => window.__e2eCurrent))[0], 20000, 100)
    assert.deepEqual(payload, { matchId: 202 })
    assert.equal(await main.evaluate(() => localStorage.getItem('live.currentMatchId.1001')), '202')
    assert.equal(cloud.state.matches.syncedMatchId, 202)
    await waitFor('the bar marked current', () => games.$('.match-bar--current[data-match-id="202"]'), 20000, 100)
  })

  // The kit holds a toast on screen while the pointer is over it; one that took clicks would keep the tabs
  // under it from the producer for as long as the pointer stays.
  test('a tab clicked through "赛事创建成功" with the real pointer switches at once', async () => {
    const games = await pageFor(host, 'games')
    await clickText(games, 'button', '添加赛事')
    await waitFor('the event dialog', () => openDialog(games), 20000, 100)
    await giveCover(games)
    await typeInto(games, '[data-field="name"] input, input[data-field="name"]', '秋季联赛')
    await choose(games, '[data-field="sport_id"]', '篮球')
    const pointer = await realPointer(games, display, '赛事管理')
    await clickText(games, '.t-dialog button', '确认')
    await byText(games, '.games__event--current .games__event-name', '秋季联赛')
    await byText(games, '.t-tabs__nav-item.t-is-active', '赛程(0)')
    // The closing dialog's layer takes clicks until its leave animation ends; the toast outlasts it.
    await waitFor('the event dialog gone', async () => (await games.$('.t-dialog__position')) === null, 20000, 20)
    // A point of the teams tab that the toast covers, while the toast is on screen.
    const spot = await waitFor('the toast over the teams tab', () => games.evaluate(() => {
      const toast = [...document.querySelectorAll('.t-message')].find((el) => el.textContent.includes('赛事创建成功'))
      const tab = [...document.querySelectorAll('.t-tabs__nav-item')].find((el) => el.textContent.trim().startsWith('球队('))
      if (!toast || !tab) return null
      const a = toast.getBoundingClientRect()
      const b = tab.getBoundingClientRect()
      const left = Math.max(a.left, b.left)
      const right = Math.min(a.right, b.right)
      const top = Math.max(a.top, b.top)
      const bottom = Math.min(a.bottom, b.bottom)
      return right - left > 4 && bottom - top > 4 ? { x: (left + right) / 2, y: (top + bottom) / 2 } : { apart: [a.toJSON(), b.toJSON()] }
    }), 20000, 20)
    assert.ok(!spot.apart, `the toast does not lie over the teams tab: ${JSON.stringify(spot.apart)}`)
    await pointer.click(spot)
    await byText(games, '.t-tabs__nav-item.t-is-active', '球队(0)', 5000)
    assert.ok(await games.evaluate(() => [...document.querySelectorAll('.t-message')].some((el) => el.textContent.includes('赛事创建成功'))), 'the toast was still on screen')
    if (process.env.VELKO_E2E_SHOTS) await games.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, 'games-toast-tab.png') })
    await pointer.to(5, 300)
    // The tests after this one work in the matches tab.
    await clickTab(games, '赛程(')
    await byText(games, '.t-tabs__nav-item.t-is-active', '赛程(0)')
  })

  test('the camera positions list the seeded cameras under each filter', async () => {
    const cameras = await pageFor(host, 'camera-position')
    await byText(cameras, '.cameras__name', '主机位')
    const names = async () => cameras.$$eval('.cameras__name', (els) => els.map((el) => el.textContent.trim()))
    assert.deepEqual(await names(), ['主机位', '助理小王', '篮下机位'])
    await clickText(cameras, 'button', '广场')
    await waitFor('the event-square cameras', async () => (await names()).length === 3 && (await names())[0] === '全景（直播中）', 20000, 100)
    assert.deepEqual(await names(), ['全景（直播中）', '机位3102', '球门'])
    const owners = await cameras.$$eval('.cameras__owner', (els) => els.map((el) => el.textContent.replace(/\s+/g, ' ').trim()))
    assert.deepEqual(owners, ['省篮协直播', '省篮协直播', '高校足球邀请赛'])
  })

  test('a camera list that could not be read says so in both languages, never 暂无机位, and 重试 reads it again', async () => {
    const cameras = await pageFor(host, 'camera-position')
    await clickText(cameras, 'button', '全部')
    await byText(cameras, '.cameras__name', '主机位')
    const failing = { method: 'GET', path: '/user/assistant/remote-cps', status: 502, body: 'Bad Gateway', times: 100 }
    await cloud.control('force', failing)
    const shots = process.env.VELKO_E2E_SHOTS
    try {
      for (const [locale, text] of [['zh-cn', '机位列表未能读取'], ['en', 'The camera positions could not be read']]) {
        await cameras.evaluate((l) => localStorage.setItem('app-locale', l), locale)
        await cameras.reload()
        await byText(cameras, '[data-test="cameras-failed"] span', text, 60000)
        const shown = await cameras.evaluate(() => document.body.innerText)
        assert.ok(!shown.includes('暂无机位') && !shown.includes('No camera positions'), shown)
        if (shots) await cameras.screenshot({ path: path.join(shots, `cameras-not-read-${locale}.png`) })
      }
    } finally {
      await cameras.evaluate(() => localStorage.removeItem('app-locale'))
    }
    await cameras.reload()
    await byText(cameras, '[data-test="cameras-failed"] span', '机位列表未能读取', 60000)
    cloud.forced = cloud.forced.filter((forced) => forced.path !== failing.path)
    await clickStill(cameras, await cameras.waitForSelector('[data-test="cameras-retry"]'), '重试')
    await byText(cameras, '.cameras__name', '主机位', 30000)
    await waitFor('the notice to go', async () => !(await cameras.$('[data-test="cameras-failed"]')), 20000, 100)
  })

  test('the cover box opens the host\'s own picker, in Chinese, dark, in the home folder, and the chosen file uploads', async () => {
    const games = await pageFor(host, 'games')
    await toastsGone(games)
    // The match dialog of the test before may still be open: a user closes it first.
    const visibleDialog = async () => {
      const dialog = await openDialog(games)
      return dialog && (await dialog.evaluate((el) => el.getClientRects().length > 0)) ? dialog : null
    }
    if (await visibleDialog()) {
      await games.keyboard.press('Escape')
      await waitFor('no dialog open', async () => !(await visibleDialog()), 20000, 100)
    }
    await clickText(games, 'button', '添加赛事')
    await waitFor('the event dialog', visibleDialog, 20000, 100)
    const coverBox = await waitFor('the cover box', () => games.$('.t-dialog .image-upload__box'), 20000, 100)
    // No interception this time (the earlier uploads left it on): the click reaches the host's picker,
    // which the test hook answers.
    await games._client().send('Page.setInterceptFileChooserDialog', { enabled: false })
    fs.writeFileSync(path.join(dialogs, 'answer.json'), JSON.stringify(coverPng))
    await clickStill(games, coverBox, 'the cover box')
    const described = await waitFor('the picker described', () => {
      const file = path.join(dialogs, '1.json')
      return fs.existsSync(file) && JSON.parse(fs.readFileSync(file, 'utf8'))
    }, 30000, 50)
    assert.equal(described.language, 'zh-cn')
    assert.equal(described.window, 'games')
    assert.equal(described.background, '#202123')
    assert.equal(described.folder, host.home, 'no pictures folder here: the picker starts at home')
    assert.match(described.filters[0], /^支持的文件 \(.*\*\.png/)
    await waitFor('the cover to be uploaded', () => games.$('.t-dialog .image-upload__image'), 20000, 100)
  })

  test('a slow "添加赛程" reply leaves the match dialog opened meanwhile as it is, and that dialog syncs its own match', async () => {
    const games = await pageFor(host, 'games')
    const visibleDialog = async () => {
      const dialog = await openDialog(games)
      return dialog && (await dialog.evaluate((el) => el.getClientRects().length > 0)) ? dialog : null
    }
    // The event dialog of the test before holds a chosen cover: a user cancels it.
    if (await visibleDialog()) {
      await clickText(games, '.t-dialog button', '取消')
      await waitFor('no dialog open', async () => !(await visibleDialog()), 20000, 100)
    }
    await toastsGone(games)
    await clickText(games, '.games__event-name', '城市篮球联赛')
    await waitFor('the seeded match', () => games.$('.match-bar[data-match-id="201"]'), 20000, 100)
    const created = () => cloud.requests.find((r) => r.method === 'POST' && r.path === '/user/match' && r.body && r.body.eventId === 1)
    // Held long enough for a busy machine to open the other dialog and type in it before the reply lands.
    await cloud.control('delay', { method: 'POST', path: '/user/match', ms: 12000 })
    try {
      await clickText(games, 'button', '添加赛程')
      await waitFor('the add dialog', visibleDialog, 20000, 100)
      await fillMatch(games, { date: '2025-07-01', time: '20:00', home: '雷霆队', guest: '烈火队' })
      await clickText(games, '.t-dialog button', '保存')
      await waitFor('the create to reach the cloud', created, 20000, 50)
    } finally {
      // Only the create is held: the sides of the new match go at once.
      await cloud.control('delay', { method: 'POST', path: '/user/match', ms: 0 })
    }
    await clickText(games, '.t-dialog button', '取消')
    await waitFor('the add dialog to close', async () => !(await visibleDialog()), 20000, 100)
    await clickStill(games, await waitFor('the seeded match', () => games.$('.match-bar[data-match-id="201"]'), 20000, 100), 'the seeded match')
    await waitFor('the edit dialog', visibleDialog, 20000, 100)
    await typeInto(games, '[data-field="match-place"] input, input[data-field="match-place"]', '三号馆')
    const saveBusy = () => games.$eval('[data-action="match-save"]', (b) => b.classList.contains('t-is-loading'))
    assert.equal(await saveBusy(), false, 'the edit dialog\'s save is not held by the other dialog\'s create')
    assert.equal((await games.$$('.match-bar')).length, 4, 'the create was still held when the other dialog was typed in')

    // The create's reply lands and its sides are assigned; the list shows the new match.
    await waitFor('the new match listed', async () => (await games.$$('.match-bar')).length === 5, 30000, 100)
    assert.ok(await visibleDialog(), 'the edit dialog is still open')
    assert.equal(await games.$eval('[data-field="match-place"] input', (el) => el.value), '三号馆')
    assert.equal(await saveBusy(), false)
    const newMatch = cloud.state.matches.matches.find((m) => m.eventId === 1 && m.startTime === '2025-07-01 20:00:00')
    assert.ok(newMatch, 'the new match is in the cloud')
    assert.deepEqual(cloud.state.matches.links.filter((l) => l.matchId === newMatch.id).map((l) => l.side).sort(), ['guest', 'home'])

    await clickText(games, '.t-dialog button', '同步到画面')
    await waitFor('the shown match on the broadcast', () => cloud.state.matches.syncedMatchId === 201, 20000, 100)
    await waitFor('the bar marked current', () => games.$('.match-bar--current[data-match-id="201"]'), 20000, 100)
  })

  test('"确认" pressed while the team logo still uploads does not add the team without it', async () => {
    const games = await pageFor(host, 'games')
    await waitFor('no dialog open', async () => {
      const dialog = await openDialog(games)
      return !dialog || (await dialog.evaluate((el) => el.getClientRects().length === 0))
    }, 20000, 100)
    await toastsGone(games)
    await clickText(games, '.t-tabs__nav-item', '球队(4)')
    await clickText(games, 'button', '球队')
    await waitFor('the team dialog', () => openDialog(games), 20000, 100)
    await typeInto(games, '[data-field="team-name"] input, input[data-field="team-name"]', '白鲨队')
    const uploads = () => cloud.requests.filter((r) => r.method === 'POST' && r.path === '/user/upload').length
    const before = uploads()
    const teamPosts = () => cloud.requests.filter((r) => r.method === 'POST' && r.path === '/user/participant' && r.body && r.body.name === '白鲨队')
    await cloud.control('delay', { method: 'POST', path: '/user/upload', ms: 6000 })
    try {
      // The host's picker, answered by the test hook with the PNG.
      fs.writeFileSync(path.join(dialogs, 'answer.json'), JSON.stringify(coverPng))
      await clickStill(games, await waitFor('the logo box', () => games.$('.t-dialog .image-upload__box'), 20000, 100), 'the logo box')
      await waitFor('the logo upload to reach the cloud', () => uploads() > before, 30000, 50)
      await clickText(games, '.t-dialog button', '确认')
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/upload', ms: 0 })
    }
    await waitFor('the logo in the dialog', () => games.$('.t-dialog .image-upload__image'), 30000, 100)
    assert.equal(teamPosts().length, 0, 'no team was added while its logo uploaded')
    await clickText(games, '.t-dialog button', '确认')
    await byText(games, '.games__team-name', '白鲨队')
    const [added] = teamPosts()
    assert.match(added.body.avatar, /^\/uploads\//)
  })

  // A producer saves a team with the save held, cancels, opens the other kind of team dialog and types in
  // it before the reply lands.
  for (const row of [
    { first: 'add', method: 'POST', name: '海豚队', other: { team: 102, name: '飞鹰二队' } },
    { first: 'edit', method: 'PUT', team: 101, name: '猛龙二队', other: { name: '野狼队' } },
  ]) {
    test(`a slow team ${row.first === 'add' ? 'add' : 'edit'} leaves the team dialog opened meanwhile open, idle and as typed`, async () => {
      const games = await pageFor(host, 'games')
      const visibleDialog = async () => {
        const dialog = await openDialog(games)
        return dialog && (await dialog.evaluate((el) => el.getClientRects().length > 0)) ? dialog : null
      }
      await waitFor('no dialog open', async () => !(await visibleDialog()), 20000, 100)
      await toastsGone(games)
      await clickText(games, '.games__event-name', '城市篮球联赛')
      await byText(games, '.games__event--current .games__event-name', '城市篮球联赛')
      const teamsTab = await waitFor('the teams tab', async () => {
        for (const tab of await games.$$('.t-tabs__nav-item')) if (await tab.evaluate((el) => el.textContent.trim().startsWith('球队('))) return tab
        return null
      }, 20000, 100)
      await clickStill(games, teamsTab, 'the teams tab')
      const openTeam = async (kind, teamId) => {
        if (kind === 'add') await clickStill(games, await waitFor('the add button', () => games.$('[data-action="add-team"]'), 20000, 100), 'the add button')
        else {
          const menu = await waitFor(`team ${teamId}'s menu`, () => games.$(`.games__team[data-team-id="${teamId}"] [data-action="team-menu"]`), 20000, 100)
          await clickStill(games, menu, `team ${teamId}'s menu`)
          await clickText(games, '.t-dropdown__item', '编辑')
        }
        await waitFor('the team dialog', visibleDialog, 20000, 100)
        await popupsClosed(games)
      }
      const nameField = '[data-field="team-name"] input, input[data-field="team-name"]'
      const submitBusy = () => games.$eval('[data-action="team-submit"]', (b) => b.classList.contains('t-is-loading'))
      const held = () => cloud.requests.find((r) => r.method === row.method && r.path === '/user/participant' && r.body && r.body.name === row.name)
      const landed = () => games.$$eval('.games__team-name', (els, name) => els.some((el) => el.textContent.trim() === name), row.name)

      await openTeam(row.first, row.team)
      await typeInto(games, nameField, row.name)
      if (row.first === 'add') {
        fs.writeFileSync(path.join(dialogs, 'answer.json'), JSON.stringify(coverPng))
        await clickStill(games, await waitFor('the logo box', () => games.$('.t-dialog .image-upload__box'), 20000, 100), 'the logo box')
        await waitFor('the logo in the dialog', () => games.$('.t-dialog .image-upload__image'), 30000, 100)
      }
      // Held long enough for a busy machine to open the other dialog and type in it before the reply lands.
      await cloud.control('delay', { method: row.method, path: '/user/participant', ms: 12000 })
      try {
        await clickText(games, '.t-dialog button', row.first === 'add' ? '确认' : '保存')
        await waitFor('the save to reach the cloud', held, 20000, 50)
      } finally {
        await cloud.control('delay', { method: row.method, path: '/user/participant', ms: 0 })
      }
      await clickText(games, '.t-dialog button', '取消')
      await waitFor('the dialog to close', async () => !(await visibleDialog()), 20000, 100)

      await openTeam(row.first === 'add' ? 'edit' : 'add', row.other.team)
      await typeInto(games, nameField, row.other.name)
      assert.equal(await submitBusy(), false, 'the dialog shown is not held by the other dialog\'s save')
      assert.equal(await landed(), false, 'the save was still held when the other dialog was typed in')

      await waitFor('the held save to land in the list', landed, 30000, 100)
      assert.ok(await visibleDialog(), 'the dialog opened meanwhile is still open')
      assert.equal(await games.$eval(nameField, (el) => el.value), row.other.name)
      assert.equal(await submitBusy(), false)
      if (row.first === 'add') assert.match(held().body.avatar, /^\/uploads\//)
      else assert.equal(held().body.id, row.team)

      // The dialog shown saves what was typed in it.
      await clickText(games, '.t-dialog button', row.first === 'add' ? '保存' : '确认')
      await waitFor('the dialog to close after its own save', async () => !(await visibleDialog()), 20000, 100)
      await byText(games, '.games__team-name', row.other.name)
    })
  }

  test('a sign-out closes the match dialog: the next account opening the manager sees nothing of the last one\'s', async () => {
    await openPlugin('games', port)
    const games = await pageFor(host, 'games')
    await waitFor('no dialog open', async () => !(await visibleDialogOf(games)), 20000, 100)
    await toastsGone(games)
    await clickText(games, '.games__event-name', '城市篮球联赛')
    await clickTab(games, '赛程(')
    await clickStill(games, await waitFor('match 202', () => games.$('.match-bar[data-match-id="202"]'), 20000, 100), 'match 202')
    await waitFor('A\'s match dialog', () => visibleDialogOf(games), 20000, 100)
    await waitFor('its place in the form', () => games.$eval('[data-field="match-place"] input', (el) => el.value === '市体育馆'), 20000, 100)

    await signOutFromUserCenter()
    await waitForRoute(games, '/login', 30000)
    const since = cloud.requests.length
    const b = await signInSecondAccount()

    const again = await openManagerAsSecondAccount()
    assert.equal(await visibleDialogOf(again), null, 'no dialog of the last account')
    assert.equal(await again.$$eval('[data-field="match-place"] input', (els) => els.map((el) => el.value).filter(Boolean).length), 0)
    assertNothingOfTheFirstAccountSent(b.token, since)
  })

  test('a team add answered after the sign-out shows nothing in the next account\'s window and reloads nothing', async () => {
    // B signs out and A signs in again.
    await signOutFromUserCenter()
    await session.signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    await openPlugin('games', port)
    const games = await pageFor(host, 'games')
    await waitForRoute(games, '/plugin/games', 30000)
    // A dialog still open from before is cancelled first, as a user would.
    if (await visibleDialogOf(games)) {
      await clickText(games, '.t-dialog button', '取消')
      await waitFor('no dialog open', async () => !(await visibleDialogOf(games)), 20000, 100)
    }
    await toastsGone(games)
    await clickText(games, '.games__event-name', '城市篮球联赛')
    await recordToasts(games)
    await clickTab(games, '球队(')
    await clickText(games, 'button', '球队')
    await waitFor('the team dialog', () => visibleDialogOf(games), 20000, 100)
    await typeInto(games, '[data-field="team-name"] input, input[data-field="team-name"]', '海豚队')
    const added = () => cloud.requests.find((r) => r.method === 'POST' && r.path === '/user/participant' && r.body && r.body.name === '海豚队')
    // Held long enough for a busy machine to sign A out and B in before the reply comes back.
    await cloud.control('delay', { method: 'POST', path: '/user/participant', ms: 12000 })
    let b
    let since
    try {
      await clickText(games, '.t-dialog button', '确认')
      await waitFor('the add to reach the cloud', added, 20000, 50)
      await signOutFromUserCenter()
      since = cloud.requests.length
      b = await signInSecondAccount()
      await waitFor('the held add answered', () => cloud.state.matches.teams.some((t) => t.name === '海豚队'), 30000, 100)
    } finally {
      await cloud.control('delay', { method: 'POST', path: '/user/participant', ms: 0 })
    }
    await openManagerAsSecondAccount()
    const toasts = await games.evaluate(() => window.__e2eToasts)
    assert.ok(!toasts.includes('添加球队成功'), `toasts shown: ${JSON.stringify(toasts)}`)
    assert.equal(await visibleDialogOf(games), null)
    assertNothingOfTheFirstAccountSent(b.token, since)
  })
})
