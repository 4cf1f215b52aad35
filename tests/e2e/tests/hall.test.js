// The main hall in the real host against the stand-in cloud: the user panel, the home tab, the event
// square's pages, search and favourites, and the first steps of a live start.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const path = require('node:path')
const { startDisplay, startHost, pageFor, waitFor } = require('../support/host')
const { startCloud } = require('../support/cloud')
const { signInThroughHost, waitForRoute } = require('../support/session')
const { watchTexts, watchedTexts } = require('../support/pages')

let display
let cloud
let host
let main

const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((node) => node.textContent.trim()))
const requestsTo = (method, pathname) => cloud.requests.filter((r) => r.method === method && r.path === pathname)

async function clickText(page, selector, text) {
  await waitFor(`${selector} reading ${text}`, async () => (await texts(page, selector)).some((t) => t.includes(text)))
  await page.$$eval(
    selector,
    (nodes, wanted) => nodes.find((node) => node.textContent.includes(wanted)).click(),
    text,
  )
}

const visibleText = (page) => page.evaluate(() => document.body.innerText)
const waitForText = (page, text, timeoutMs = 20000) =>
  waitFor(`text ${text}`, async () => (await visibleText(page)).includes(text), timeoutMs, 50)

async function openTab(key) {
  await main.click(`[data-test="menu-${key}"]`)
}

// Own events enough for two pages, beside the one the competitions seed holds.
function addOwnEvents(state) {
  const seasons = ['春季赛', '夏季赛', '秋季赛', '冬季赛']
  for (let n = 1; n <= 9; n++) {
    state.matches.events.push({
      id: 500 + n,
      userId: 1001,
      name: `城市联赛${seasons[n % 4]}${n}`,
      shortName: `联赛${n}`,
      sportId: 1,
      cover: '',
      startTime: `2026-0${(n % 9) + 1}-1${n % 9} 09:00:00`,
      endTime: '',
      intro: n % 2 ? '由本地体育协会主办的年度赛事' : '',
      organizerName: '市篮球协会',
      status: n % 3,
    })
  }
}

before(async () => {
  display = await startDisplay()
  cloud = await startCloud()
  addOwnEvents(cloud.state)
  host = await startHost(display, { env: { TZ: 'Asia/Shanghai' } })
  main = await pageFor(host, 'main')
  await waitForRoute(main, '/login')
  // A slow certification read: the badge's first moments are watched by the first test.
  await cloud.control('delay', { method: 'GET', path: '/user/certification/my', ms: 1500 })
  await watchTexts(main, '[data-test="cert-area"]')
  await signInThroughHost(main)
  await waitForRoute(main, '/')
})

after(async () => {
  await host?.stop()
  await cloud?.stop()
  await display?.stop()
})

test('with a slow cloud the badge reads as loading until the answer, never as uncertified', async () => {
  await waitFor('the chip', async () => (await texts(main, '[data-test="cert-chip"]'))[0] === '✓专业自媒体认证')
  await cloud.control('delay', { method: 'GET', path: '/user/certification/my', ms: 0 })
  const seen = (await watchedTexts(main)).filter((text) => text !== '')
  assert.equal(seen[0], '认证读取中…', JSON.stringify(seen))
  assert.ok(seen.every((text) => !text.includes('去认证')), JSON.stringify(seen))
})

test('the user panel shows the nickname and the best valid certification', async () => {
  await waitFor('the nickname', async () => (await texts(main, '[data-test="nickname"]'))[0] === '测试主播')
  // The seed holds media, pro_media and an expired large_org: pro_media wins.
  await waitFor('the chip', async () => (await texts(main, '[data-test="cert-chip"]'))[0] === '✓专业自媒体认证')
  if (process.env.VELKO_E2E_SHOTS) await main.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, 'hall-home.png') })
})

test('the home tab lists own events eight a page and searches from page 1', async () => {
  await openTab('home')
  await waitFor('eight own cards', async () => (await texts(main, '[data-test="event-title"]')).length === 8)
  await main.click('[data-test="pager-2"]')
  await waitFor('the second page', async () => (await texts(main, '[data-test="event-title"]')).length === 2)
  await main.type('[data-test="home-search"] input', '秋季赛')
  await waitFor('the search result on page 1', async () => {
    const titles = await texts(main, '[data-test="event-title"]')
    return titles.length > 0 && titles.every((title) => title.includes('秋季赛'))
  })
  await clickText(main, '[data-test="home-categories"] label', '我收藏的')
  await main.$eval('[data-test="home-search"] input', (input) => {
    input.value = ''
    input.dispatchEvent(new Event('input', { bubbles: true }))
  })
  // Favourites of the seed: 101, 103 and 107.
  await waitFor('three favourite cards', async () => (await texts(main, '[data-test="event-title"]')).length === 3)
})

test('the event square pages through its events', async () => {
  await openTab('market')
  await waitFor('the first page', async () => (await texts(main, '[data-test="plaza-title"]')).length === 8)
  const first = await texts(main, '[data-test="plaza-title"]')
  await main.click('[data-test="pager-4"]')
  await waitFor('the last page', async () => (await texts(main, '[data-test="plaza-title"]')).length === 6)
  const last = await texts(main, '[data-test="plaza-title"]')
  assert.notDeepEqual(last, first.slice(0, 6))
  const pages = requestsTo('GET', '/front/plaza/events').map((r) => r.query.page)
  assert.equal(pages[pages.length - 1], '4')
  const fees = await texts(main, '[data-test="plaza-fee"]')
  assert.ok(fees.every((fee) => /^(转播费 ¥\d+\.\d\d|免费转播) · (需|免)申请转播$/.test(fee)), fees.join('\n'))
  if (process.env.VELKO_E2E_SHOTS) await main.screenshot({ path: path.join(process.env.VELKO_E2E_SHOTS, 'hall-market.png') })
})

test('a quick search sends one request carrying the whole keyword, back on page 1', async () => {
  const before = requestsTo('GET', '/front/plaza/events').length
  // Five keystrokes inside one task: quicker than any delay, however busy the machine is.
  await main.$eval(
    '[data-test="market-search"] input',
    (input, text) => {
      for (let typed = 1; typed <= text.length; typed++) {
        input.value = text.slice(0, typed)
        input.dispatchEvent(new Event('input', { bubbles: true }))
      }
    },
    '北京篮球青',
  )
  await waitFor('the search reply', async () => {
    const titles = await texts(main, '[data-test="plaza-title"]')
    return titles.length > 0 && titles.every((title) => title.includes('北京篮球青'))
  })
  const sent = requestsTo('GET', '/front/plaza/events').slice(before)
  assert.equal(sent.length, 1, JSON.stringify(sent.map((r) => r.query)))
  assert.equal(sent[0].query.keyword, '北京篮球青')
  assert.equal(sent[0].query.page, '1')
})

test('the favourite star toggles through the cloud and names the event', async () => {
  await main.$eval('[data-test="market-search"] input', (input) => {
    input.value = ''
    input.dispatchEvent(new Event('input', { bubbles: true }))
  })
  await waitFor('the first page again', async () => (await texts(main, '[data-test="plaza-title"]')).length === 8)
  const stars = await main.$$('[data-test="favorite"]')
  const name = (await texts(main, '[data-test="plaza-title"]'))[1]
  const pressed = () => main.$$eval('[data-test="favorite"]', (nodes) => nodes[1].getAttribute('aria-pressed'))
  const was = await pressed()
  await stars[1].click()
  await waitForText(main, `${was === 'true' ? '已取消收藏' : '已收藏'}「${name}」`)
  await waitFor('the star to change', async () => (await pressed()) !== was)
  const favourites = () => cloud.state.hall.favorites['1001']
  const stored = await main.evaluate(() => window.localStorage.getItem('velko_plaza_favorites.1001'))
  assert.deepEqual(JSON.parse(stored).sort(), favourites().slice().sort())
  await stars[1].click()
  await waitFor('the star back', async () => (await pressed()) === was)
})

test('a star the cloud refuses stays as it was and says so once', async () => {
  const stars = await main.$$('[data-test="favorite"]')
  const name = (await texts(main, '[data-test="plaza-title"]'))[2]
  const pressed = () => main.$$eval('[data-test="favorite"]', (nodes) => nodes[2].getAttribute('aria-pressed'))
  const was = await pressed()
  const sent = requestsTo('POST', '/user/plaza/favorite/toggle').length
  await cloud.control('force', { method: 'POST', path: '/user/plaza/favorite/toggle', status: 502, body: 'Bad Gateway' })
  await stars[2].click()
  const told = `「${name}」的收藏未能更改，请稍后重试`
  await waitForText(main, told)
  assert.equal(requestsTo('POST', '/user/plaza/favorite/toggle').length, sent + 1)
  assert.equal(await pressed(), was)
  // One message: the square's own, not also the client's network error.
  const messages = await texts(main, '.t-message')
  assert.deepEqual(messages.filter((text) => text.includes(told) || text.includes('网络请求错误')), [told], JSON.stringify(messages))
})

async function clickButtonReading(page, text) {
  await waitFor(`a button reading ${text}`, () =>
    page.evaluate((wanted) => {
      const button = Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === wanted)
      if (!button) return false
      button.click()
      return true
    }, text),
  )
}

test('two quick clicks on the live-start item make one start', async () => {
  await openTab('home')
  await cloud.control('next-live-auth', { seat: null })
  const before = requestsTo('POST', '/user/creator/checkliveauth').length
  await main.$eval('[data-test="menu-openLive"]', (item) => {
    item.click()
    item.click()
  })
  await waitForText(main, '您没有开播权限，暂无可用场景')
  assert.equal(requestsTo('POST', '/user/creator/checkliveauth').length - before, 1)
  await cloud.control('next-live-auth', { seat: { seat_id: 'seat-1001', heartbeat_interval: 30 } })
})

test('code 1002 offers to force the running live view out', async () => {
  await cloud.control('next-live-auth', { code: 1002, message: '检测到正在运行的直播界面' })
  const exits = requestsTo('POST', '/user/creator/forcetoexitview').length
  await main.$eval('[data-test="start-live"]', (button) => button.click())
  // The server's text is toasted first; the dialog is known by its "强制退出" button.
  await clickButtonReading(main, '强制退出')
  await waitForText(main, '已强制退出，请重新点击开播')
  assert.equal(requestsTo('POST', '/user/creator/forcetoexitview').length - exits, 1)
})

test('code 1003 explains that a computer broadcast needs certification', async () => {
  await cloud.control('next-live-auth', { code: 1003 })
  await main.waitForSelector('[data-test="start-live"]:not([disabled])')
  await main.$eval('[data-test="start-live"]', (button) => button.click())
  await waitForText(main, '电脑端开播需先认证')
  await clickButtonReading(main, '知道了')
})

test("the idle hall's socket comes back once its expired token has been renewed", async () => {
  const hallSocket = () => Array.from(cloud.sockets).find((client) => client.userId === 1001 && client.platform === 'pc')
  const first = await waitFor('the hall socket', hallSocket, 30000)
  const refreshes = requestsTo('POST', '/user/auth/refresh').length
  // The token lapses while nobody touches the hall: the cloud ends the socket and refuses its upgrades.
  await cloud.control('expire-token', { token: first.token, dropSockets: true })
  const again = await waitFor('the hall socket back', () => {
    const client = hallSocket()
    return client && client.token !== first.token ? client : null
  }, 60000)
  assert.ok(requestsTo('POST', '/user/auth/refresh').length > refreshes)
  const held = await main.evaluate(() => window.__velko.invoke('get_account_info'))
  assert.equal(held.token, again.token)
  await waitForRoute(main, '/')
})

// A read the cloud fails is not an answer: the square and the home tab keep the cards (and the page) they
// showed, say it could not be read beside them, and 重试 reads again; a list never answered is never "none".
describe('reads the cloud fails', () => {
  const shots = process.env.VELKO_E2E_SHOTS
  const shoot = (name) => (shots ? main.screenshot({ path: path.join(shots, name) }) : undefined)
  const failing = (pathname) => ({ method: 'GET', path: pathname, status: 502, body: 'Bad Gateway', times: 100 })
  const recover = (pathname) => (cloud.forced = cloud.forced.filter((forced) => forced.path !== pathname))
  const SQUARE = '/front/plaza/events'
  const OWN = '/user/event/list'
  const focusMain = () => main.evaluate(() => window.__velko.emit('main-window-focus', null))
  const selectedPage = () => main.$eval('[data-test="pager"] .t-button--theme-primary', (button) => button.textContent.trim())

  async function squareFailsOnPage2(notRead, none) {
    await openTab('market')
    await waitFor('the first page', async () => (await texts(main, '[data-test="plaza-title"]')).length === 8)
    const first = await texts(main, '[data-test="plaza-title"]')
    await cloud.control('force', failing(SQUARE))
    await main.click('[data-test="pager-2"]')
    await waitForText(main, notRead)
    assert.deepEqual(await texts(main, '[data-test="plaza-title"]'), first, 'the cards shown stay')
    assert.equal(await selectedPage(), '1', 'the pager stays on the page shown')
    assert.ok(!(await visibleText(main)).includes(none))
    return first
  }

  async function ownEventsFailOnRefocus(notRead, none) {
    await openTab('home')
    await waitFor('eight own cards', async () => (await texts(main, '[data-test="event-title"]')).length === 8)
    const shown = await texts(main, '[data-test="event-title"]')
    await cloud.control('force', failing(OWN))
    await focusMain()
    await waitForText(main, notRead)
    assert.deepEqual(await texts(main, '[data-test="event-title"]'), shown, 'the cards shown stay')
    assert.ok(!(await visibleText(main)).includes(none))
  }

  test('a square page the cloud fails keeps the cards and the page shown, and 重试 reads that page', async () => {
    let first
    try {
      first = await squareFailsOnPage2('热门赛事未能读取', '暂无热门赛事')
      await shoot('hall-market-not-read-zh-cn.png')
    } finally {
      recover(SQUARE)
    }
    await main.click('[data-test="market-retry"]')
    await waitFor('the second page', async () => {
      const titles = await texts(main, '[data-test="plaza-title"]')
      return titles.length === 8 && titles[0] !== first[0]
    })
    assert.equal(await selectedPage(), '2')
    assert.equal(await main.$('[data-test="market-failed"]'), null)
  })

  test("a focus refresh of the home tab that fails keeps the user's events and says so; 重试 reads them", async () => {
    try {
      await ownEventsFailOnRefocus('我创建的赛事未能读取', '暂无我创建的赛事')
      await shoot('hall-home-not-read-zh-cn.png')
    } finally {
      recover(OWN)
    }
    const reads = requestsTo('GET', OWN).length
    await main.click('[data-test="home-retry"]')
    await waitFor('the events read again', async () => requestsTo('GET', OWN).length > reads && !(await main.$('[data-test="home-failed"]')))
    assert.equal((await texts(main, '[data-test="event-title"]')).length, 8)
  })

  test('a square and a home tab never answered say so in place of "none"', async () => {
    await openTab('market')
    await waitFor('the square', async () => (await texts(main, '[data-test="plaza-title"]')).length === 8)
    await cloud.control('force', failing(OWN))
    try {
      await openTab('home')
      await waitForText(main, '我创建的赛事未能读取')
      assert.ok(!(await visibleText(main)).includes('暂无我创建的赛事'))
      assert.equal((await texts(main, '[data-test="event-title"]')).length, 0)
      await shoot('hall-home-never-read-zh-cn.png')
      await cloud.control('force', failing(SQUARE))
      await openTab('market')
      await waitForText(main, '热门赛事未能读取')
      assert.ok(!(await visibleText(main)).includes('暂无热门赛事'))
    } finally {
      recover(OWN)
      recover(SQUARE)
    }
  })

  test('in English the same lines read in English beside the cards', async () => {
    try {
      await main.evaluate(() => localStorage.setItem('app-locale', 'en'))
      await main.reload()
      await waitForRoute(main, '/')
      await main.waitForSelector('[data-test="menu-home"]', { timeout: 30000 })
      await ownEventsFailOnRefocus('Your events could not be read', 'You have not created any events yet')
      await shoot('hall-home-not-read-en.png')
      recover(OWN)
      await squareFailsOnPage2('The hot events could not be read', 'No hot events')
      await shoot('hall-market-not-read-en.png')
    } finally {
      recover(OWN)
      recover(SQUARE)
      await main.evaluate(() => localStorage.removeItem('app-locale'))
    }
  })
})
