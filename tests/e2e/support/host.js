// Starts the real host under a private X display with a window manager, private user folders and the
// engine's DevTools endpoint, and finds each window's page through its bridge.
'use strict'

const { spawn, execFileSync } = require('node:child_process')
const fs = require('node:fs')
const net = require('node:net')
const os = require('node:os')
const path = require('node:path')
const puppeteer = require('puppeteer-core')
const WebSocket = require('ws')

const repo = path.resolve(__dirname, '..', '..', '..')
const buildDir = process.env.BUILD_DIR ? path.resolve(process.env.BUILD_DIR) : path.join(repo, 'build')
const appBinary = path.join(buildDir, 'app', 'velko-live')
const failingConfigBinary = path.join(buildDir, 'app', 'velko-live-failing-config')
const standinsDir = path.join(buildDir, 'standins')

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

async function waitFor(what, probe, timeoutMs = 20000, everyMs = 50) {
  const deadline = Date.now() + timeoutMs
  let last
  for (;;) {
    try {
      const value = await probe()
      if (value) return value
    } catch (error) {
      last = error
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`)
    await sleep(everyMs)
  }
}

function withTimeout(promise, timeoutMs, what) {
  let timer
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), timeoutMs)
  })
  return Promise.race([promise, late]).finally(() => clearTimeout(timer))
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolve(port))
    })
  })
}

const ended = (child) =>
  child.exitCode !== null || child.signalCode !== null ? Promise.resolve() : new Promise((resolve) => child.once('exit', resolve))

// Xvfb picks a free display number itself and writes it on its standard output once it listens: test
// files running side by side (or other sessions' displays) can never meet on one number.
function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  })
  const number = new Promise((resolve, reject) => {
    let text = ''
    xvfb.stdout.on('data', (chunk) => {
      text += chunk
      if (text.includes('\n')) resolve(Number(text.trim()))
    })
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended with ${code} before it listened`)))
  })
  return { xvfb, number }
}

// One Xvfb with openbox for a whole test file.
async function startDisplay() {
  const { xvfb, number } = startXvfb()
  let openbox
  const stop = async () => {
    const children = [openbox, xvfb].filter(Boolean)
    for (const child of children) child.kill('SIGTERM')
    await Promise.all(children.map(ended))
  }
  let display
  try {
    display = `:${await withTimeout(number, 30000, 'Xvfb to listen')}`
    const startOpenbox = () => spawn('openbox', [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' })
    openbox = startOpenbox()
    await waitFor('openbox', () => {
      // An openbox that could not open the display yet ends at once: start it again.
      if (openbox.exitCode !== null || openbox.signalCode !== null) openbox = startOpenbox()
      try {
        execFileSync('wmctrl', ['-m'], { env: { ...process.env, DISPLAY: display }, stdio: 'pipe' })
        return true
      } catch {
        return false
      }
    }, 30000)
  } catch (error) {
    await stop()  // a half-started display would keep the test file from ever ending
    throw error
  }
  return {
    display,
    run(command, args) {
      return execFileSync(command, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' })
    },
    stop,
  }
}

// A started host: its output lines, its exit and a DevTools connection.
// The host's resource folder is its executable's folder, so every host runs from a private installation
// folder: whatever lies next to the build's executable (tools/run-app.sh puts the stand-ins there) never
// changes a test. With stand-ins asked for, the sibling programs' stand-ins lie beside it; a media server
// script given ("hold": it starts and never connects, so the hub raises "system-ready" by its own 5-second
// fallback) implies them. Without them the executables are missing and the hub raises "system-ready" at once.
function installFolder(home, binary, standins) {
  const folder = path.join(home, 'install')
  fs.mkdirSync(folder, { recursive: true })
  const target = path.join(folder, path.basename(binary))
  if (!fs.existsSync(target)) {
    try {
      fs.linkSync(binary, target)
    } catch {
      fs.copyFileSync(binary, target)
    }
  }
  fs.chmodSync(target, 0o755)
  // A home kept for a second start may hold an earlier start's stand-ins.
  for (const name of ['elevate', 'velko-server', 'velko-studio']) {
    const placed = path.join(folder, name)
    fs.rmSync(placed, { force: true })
    if (standins) fs.copyFileSync(path.join(standinsDir, name), placed)
    if (standins) fs.chmodSync(placed, 0o755)
  }
  return target
}

// Every process below pid, deepest first, so nothing the host started outlives a test.
function descendants(pid) {
  const children = new Map()
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (!children.has(ppid)) children.set(ppid, [])
      children.get(ppid).push(Number(entry))
    } catch {}
  }
  const found = []
  const visit = (parent) => {
    for (const child of children.get(parent) || []) {
      visit(child)
      found.push(child)
    }
  }
  visit(pid)
  return found
}

// Live processes whose executable lies in folder, wherever they hang in the process tree: pid and name.
function processesIn(folder) {
  const found = []
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const exe = fs.readlinkSync(`/proc/${entry}/exe`)
      if (path.dirname(exe) === folder) found.push({ pid: Number(entry), name: path.basename(exe) })
    } catch {}
  }
  return found
}

// A given home is kept at stop, so a second start can find what the first one stored. Extra environment
// reaches the host and, through it, the stand-ins it starts (STANDIN_SCRIPT_SERVER, STANDIN_SCRIPT_STUDIO).
// A prefix starts the host through a program that execs it, as a user's terminal may (["nohup"]).
async function startHost(display, { binary = appBinary, connect = true, home: givenHome, mediaServer, standins, env: extraEnv, prefix = [] } = {}) {
  const home = givenHome || fs.mkdtempSync(path.join(os.tmpdir(), 'velko-e2e-'))
  binary = installFolder(home, binary, standins || Boolean(mediaServer))
  const port = await freePort()
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    DISPLAY: display.display,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  }
  // Local-time faults hide in UTC: the pages run in the zone the suite runs in (TZ=Asia/Shanghai).
  if (process.env.TZ) env.TZ = process.env.TZ
  if (mediaServer) env.STANDIN_SCRIPT_SERVER = mediaServer
  Object.assign(env, extraEnv)
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700, recursive: true })
  const started = Date.now()
  const [program, ...args] = [...prefix, binary]
  const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] })
  const host = {
    child,
    home,
    resourceDir: path.dirname(binary),
    port,
    started,
    startedWall: started,
    stdout: [],
    stderr: [],
    exited: new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal }))),
    browser: null,
  }
  const collect = (stream, lines) => {
    let rest = ''
    stream.setEncoding('utf8')
    stream.on('data', (chunk) => {
      rest += chunk
      const parts = rest.split('\n')
      rest = parts.pop()
      for (const line of parts) lines.push({ line, at: Date.now() - started })
    })
  }
  collect(child.stdout, host.stdout)
  collect(child.stderr, host.stderr)
  // With VELKO_E2E_HOST_LOGS set (the test command sets it), every host's output is also kept in a file
  // there, so that a failure on a busy machine can be read afterwards.
  if (process.env.VELKO_E2E_HOST_LOGS) {
    const log = fs.createWriteStream(path.join(process.env.VELKO_E2E_HOST_LOGS, `host-${child.pid}.log`))
    child.stdout.pipe(log, { end: false })
    child.stderr.pipe(log, { end: false })
    child.once('close', () => log.end())
  }
  const matches = (pattern) => ({ line }) => (typeof pattern === 'string' ? line === pattern : pattern.test(line))
  host.linesMatching = (pattern, lines = host.stdout) => lines.filter(matches(pattern))
  host.waitForLine = (pattern, timeoutMs = 20000, lines = host.stdout) =>
    waitFor(`output line ${pattern}`, () => lines.find(matches(pattern)), timeoutMs)
  host.stop = async () => {
    if (host.browser) host.browser.disconnect()
    const below = descendants(child.pid)
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL')
    for (const pid of below) {
      try {
        process.kill(pid, 'SIGKILL')
      } catch {}
    }
    await host.exited
    if (!givenHome) fs.rmSync(home, { recursive: true, force: true })
  }
  if (connect) {
    const browserURL = `http://127.0.0.1:${port}`
    await waitFor('the DevTools endpoint', async () => (await fetch(`${browserURL}/json/version`)).ok, 30000, 100)
    host.browser = await puppeteer.connect({ browserURL, defaultViewport: null })
  }
  return host
}

// The page whose bridge answers get_current_window_name with label.
async function pageFor(host, label, timeoutMs = 30000) {
  return waitFor(`the page of window ${label}`, async () => {
    for (const page of await host.browser.pages()) {
      const name = await page
        .evaluate(() => (window.__velko ? window.__velko.invoke('get_current_window_name') : null))
        .catch(() => null)
      if (name === label) return page
    }
    return null
  }, timeoutMs, 100)
}

// A plain client of the running host's loopback hub, connected as a plugin connects.
async function hubSocket(host) {
  const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
  const socket = new WebSocket(`ws://127.0.0.1:${/(\d+)$/.exec(line)[1]}/`)
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  return socket
}

// Top-level X windows of the host: title, geometry and id, from the root window's tree.
function xWindows(display) {
  const tree = display.run('xwininfo', ['-root', '-tree'])
  const found = []
  for (const line of tree.split('\n')) {
    const match = line.match(/^\s*(0x[0-9a-f]+) "Velko Sports": \("velko-live"[^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)/)
    if (match) {
      found.push({ id: match[1], width: +match[2], height: +match[3], x: +match[6], y: +match[7] })
    }
  }
  return found
}

// Whether a window of xWindows shows on the screen: the host keeps hidden windows mapped far off screen.
const onScreen = (w) => w.x + w.width > 0 && w.y + w.height > 0

// Lines of the coordinator's hand-over fallback that a start whose signals were all in by signalsAt (ms after
// the spawn) must not show. The fallback's 8-second timer starts after the spawn, so such a start leaves it no
// room; a slower one (a heavily loaded machine) may meet the fallback first, which is what it is for, and then
// only a second transition for a launch window still open counts against it.
function unexpectedFallback(host, signalsAt) {
  return host.linesMatching(signalsAt < 8000 ? /兜底|启动窗口仍在/ : /启动窗口仍在/)
}

// The main window is every application window but the 800 x 750 launch window: its size follows its page
// (the sign-in page shrinks it, the hall restores it).
function isMainWindow(w) {
  return !(w.width === 800 && w.height === 750)
}

module.exports = { onScreen, unexpectedFallback, isMainWindow, descendants, processesIn, appBinary, failingConfigBinary, repo, sleep, waitFor, startDisplay, startHost, pageFor, hubSocket, xWindows }
