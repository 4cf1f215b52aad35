// The real host under what the system does to it from outside: a signal it was started ignoring, a second
// request to end while the first is still under way, and a file-size limit (a quota, `ulimit -f`).
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const path = require('node:path')
const { sleep, startDisplay, startHost, pageFor, descendants } = require('../support/host')
const { invoke } = require('../support/pages')

// How the host ended, or that it still runs after a generous bound.
const ending = (host, boundMs = 30000) =>
  Promise.race([host.exited, sleep(boundMs).then(() => ({ code: 'still running', signal: null }))])

describe('the host and the signals it gets', () => {
  let display
  let host

  before(async () => {
    display = await startDisplay()
  })

  after(async () => {
    await host?.stop()
    await display.stop()
  })

  // Closing the terminal of a host started under nohup must not end a broadcast.
  test('a hang-up it was started ignoring leaves it running; SIGTERM still ends it as the window does', async () => {
    host = await startHost(display, { prefix: ['nohup'] })
    const main = await pageFor(host, 'main', 90000)
    host.child.kill('SIGHUP')
    // A round trip through the page: the hang-up has been delivered by the time it comes back.
    assert.deepEqual(await invoke(main, 'get_current_window_name', {}), { ok: 'main' })
    host.child.kill('SIGTERM')
    assert.deepEqual(await ending(host), { code: 0, signal: null })
    assert.equal(host.linesMatching('[系统] 收到 SIGHUP，退出应用').length, 0)
    assert.equal(host.linesMatching('[系统] 收到 SIGTERM，退出应用').length, 1)
    await host.stop()
    host = null
  })

  // The quit waits for the engine's helper processes; stopped, they hold it up for good, and only a second
  // request gets the user out.
  for (const signal of ['SIGTERM', 'SIGINT']) {
    test(`a second ${signal} while the first quit hangs ends the process at once`, async () => {
      host = await startHost(display)
      await pageFor(host, 'main', 90000)
      const helpers = descendants(host.child.pid)
      assert.ok(helpers.length > 0)
      for (const pid of helpers) process.kill(pid, 'SIGSTOP')
      try {
        host.child.kill(signal)
        await host.waitForLine(`[系统] 收到 ${signal}，退出应用`)
        host.child.kill(signal)
        assert.deepEqual(await ending(host), { code: null, signal })
        await host.stop()
        host = null
      } finally {
        // Stopped helpers outlive the host and hold its output pipes open, which would keep this file from
        // ever ending; once the host is gone they are nobody's descendants any more.
        for (const pid of helpers) {
          try {
            process.kill(pid, 'SIGKILL')
          } catch {}
        }
      }
    })
  }
})

describe('the host under a file-size limit', () => {
  const limit = 1024 * 1024
  let display
  let host

  before(async () => {
    display = await startDisplay()
    host = await startHost(display, { prefix: ['prlimit', `--fsize=${limit}`, '--'] })
  })

  after(async () => {
    await host?.stop()
    await display.stop()
  })

  test('a save past the limit fails as on a full disk: answered, nothing left behind, the host goes on', async () => {
    const main = await pageFor(host, 'main', 90000)
    const folder = path.join(host.home, 'data', 'com.velkoplay.live')
    const version = Math.floor(Date.now() / 1000)
    const info = (note, at) => ({ token: 'e2e-token', user: { nickname: 'e2e', note }, version: at })
    const answer = await invoke(main, 'set_account_info', { info: info('n'.repeat(2 * limit), version) })
    assert.match(String(answer.error), /^写入磁盘失败: 写入文件失败: File too large$/)
    assert.deepEqual(fs.readdirSync(folder).filter((name) => name.endsWith('.tmp')), [])
    assert.ok(host.linesMatching(/^\[账号\] 写入磁盘失败: 写入文件失败: File too large/, host.stderr).length === 1)
    // A change that fits is kept.
    assert.deepEqual(await invoke(main, 'set_account_info', { info: info('small', version + 1) }), { ok: null })
    assert.ok(fs.statSync(path.join(folder, 'secure-store.json')).size < limit)
    assert.equal(host.child.exitCode, null)
  })
})
