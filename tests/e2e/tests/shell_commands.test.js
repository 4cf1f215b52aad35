// The shell's own page commands: a granted one this shell does not provide says so, distinct from a refusal.
'use strict'

const { describe, test, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { startDisplay, startHost, pageFor } = require('../support/host')

describe('the shell\'s own page commands', () => {
  let display

  before(async () => {
    display = await startDisplay()
  })

  after(async () => {
    if (display) await display.stop()
  })

  test('a granted command this shell does not provide says it is not available; one never granted is refused', async () => {
    const host = await startHost(display)
    try {
      const main = await pageFor(host, 'main')
      const answers = await main.evaluate(async () => {
        const ask = (id, name) =>
          window.__velko.shell(name, {}).then((value) => [id, true, JSON.stringify(value)], (error) => [id, false, error])
        return [await ask(1, 'tray.get_by_id'), await ask(2, 'menu.new'), await ask(3, 'os.platform'),
          await ask(4, 'nothing.at_all')]
      })
      assert.deepEqual(answers, [
        [1, false, '`tray.get_by_id` is not available in this shell'],
        [2, false, '`menu.new` is not available in this shell'],
        [3, true, '"linux"'],
        [4, false, 'nothing.at_all not allowed. Permissions associated with this command: none'],
      ])
    } finally {
      await host.stop()
    }
  })
})
