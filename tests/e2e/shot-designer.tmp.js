'use strict'
const path = require('node:path')
const { execFile } = require('node:child_process')
const { repo, waitFor, startDisplay, startHost, pageFor } = require('./support/host')
const { startCloud } = require('./support/cloud')
const session = require('./support/session')

async function main() {
  const display = await startDisplay()
  const cloud = await startCloud()
  const host = await startHost(display, { standins: true })
  try {
    const main = await pageFor(host, 'main')
    await session.signInThroughHost(main)
    const { line } = await host.waitForLine(/^\[WebSocket\] 服务器已启动，端口: \d+$/, 30000)
    const port = line.match(/(\d+)$/)[1]
    for (const [locale, file] of [['zh-cn', '/tmp/h25-designer-zh.png'], ['en', '/tmp/h25-designer-en.png']]) {
      await main.evaluate((l) => localStorage.setItem('app-locale', l), locale)
      await new Promise((resolve, reject) => execFile(process.execPath, [path.join(repo, 'tools/open-plugin.js'), 'material-designer', '--port', port], (e) => (e ? reject(e) : resolve())))
      const page = await pageFor(host, 'material-designer')
      await waitFor('canvas', () => page.$('#materialDesignerView canvas'), 20000, 100)
      await page.evaluate((l) => localStorage.setItem('app-locale', l), locale)
      await page.reload()
      await waitFor('canvas', () => page.$('#materialDesignerView canvas'), 20000, 100)
      for (const kind of ['Rect', 'Text', 'Star']) {
        const b = await waitFor('button', () => page.$(`[data-designer-add="${kind}"]`), 20000, 100)
        await b.click()
      }
      const rect = await page.$$('[data-layer-kind="Rect"]')
      await rect[0].click()
      await waitFor('overlay', () => page.$('[data-quad-corner="0"]'), 20000, 100)
      await new Promise((r) => setTimeout(r, 800))
      await page.screenshot({ path: file })
      console.log('shot', file)
      await page.click('[data-toolbox="close"]').catch(() => {})
      await waitFor('closed', async () => {
        for (const p of await host.browser.pages()) {
          const n = await p.evaluate(() => window.__velko && window.__velko.invoke('get_current_window_name')).catch(() => null)
          if (n === 'material-designer') return false
        }
        return true
      }, 20000, 200)
    }
  } finally {
    await host.stop()
    await cloud.stop()
    await display.stop()
  }
}
main().catch((e) => { console.error(e); process.exit(1) })
