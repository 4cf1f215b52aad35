// The live start with 10 scenes of 20 materials each (every material with an image the stand-in storage
// serves, inlined for the console): the time from pressing start in the hall to the console's last
// scene_sync, beside the time the same payloads take to build alone, both in one run.
// Run: node bench/live_start.js   (after tools/build.sh, npm ci in tests/e2e and tests/standins/cloud)
'use strict'

const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { execFileSync } = require('node:child_process')
const { pathToFileURL } = require('node:url')
const { startDisplay, startHost, pageFor, waitFor, repo } = require('../tests/e2e/support/host')
const { startCloud } = require('../tests/e2e/support/cloud')
const { signInThroughHost, waitForRoute, hostHasHttpClient } = require('../tests/e2e/support/session')

const scenesCount = 10
const materialsPerScene = 20
const imageBytes = Number(process.env.BENCH_IMAGE_BYTES || 24 * 1024)

// One PNG-typed body per material; the console receives it inlined, so a scene stays well under the
// hub's message limit (20 × 24 KiB ≈ 640 KiB of base64 per scene).
function seedScenes(storageOrigin) {
  const files = {}
  const scenes = []
  for (let s = 0; s < scenesCount; s++) {
    const materials = []
    for (let m = 0; m < materialsPerScene; m++) {
      const id = 10000 + s * 100 + m
      const file = `/bench/${id}.png`
      files[file] = { type: 'image/png', base64: Buffer.alloc(imageBytes, id % 251).toString('base64') }
      const content = { tag: 'Image', x: 40 * m, y: 30 * s, width: 160, height: 90, url: storageOrigin + file }
      materials.push({ id, scene_id: 700 + s, name: `图片 ${m + 1}`, type: 'diy', content: JSON.stringify(content), z_index: m, status: 1, is_lock: 0 })
    }
    scenes.push({ id: 700 + s, userId: 1001, name: `场景 ${s + 1}`, materials })
  }
  return { files, scenes }
}

async function buildAlone(scenes) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-bench-live-'))
  execFileSync(path.join(repo, 'pages', 'node_modules', '.bin', 'vite'),
    ['build', '--ssr', path.join(repo, 'bench', 'live', 'payloads.entry.ts'), '--outDir', out, '--emptyOutDir', '--logLevel', 'error'],
    { cwd: path.join(repo, 'pages'), stdio: 'inherit' })
  const bundle = fs.readdirSync(out).find((name) => /\.(m?js)$/.test(name))
  const { buildAll } = await import(pathToFileURL(path.join(out, bundle)).href)
  const fetchImage = async (url) => {
    const reply = await fetch(url)
    const body = Buffer.from(await reply.arrayBuffer())
    return { ok: reply.ok, contentType: reply.headers.get('content-type') || undefined, base64: body.toString('base64'), byteLength: body.length }
  }
  const started = performance.now()
  const payloads = await buildAll(scenes, fetchImage)
  const elapsed = performance.now() - started
  const bytes = payloads.reduce((sum, payload) => sum + JSON.stringify(payload).length, 0)
  return { elapsed, bytes, largest: Math.max(...payloads.map((p) => JSON.stringify(p).length)) }
}

async function main() {
  const cloud = await startCloud()
  const storageOrigin = `http://127.0.0.1:${cloud.ports.storage}`
  const { files, scenes } = seedScenes(storageOrigin)
  cloud.state.storage = cloud.state.storage || {}
  cloud.state.storage.files = { ...(cloud.state.storage.files || {}), ...files }
  cloud.state.live.scenes = scenes

  const alone = await buildAlone(scenes.map((scene) => ({ ...scene, materials: scene.materials })))
  console.log(`payloads built alone:       ${alone.elapsed.toFixed(1)} ms  (${scenesCount} scenes × ${materialsPerScene} materials, ${(alone.bytes / 1048576).toFixed(1)} MiB, largest scene ${(alone.largest / 1048576).toFixed(2)} MiB)`)

  const display = await startDisplay()
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-bench-live-host-'))
  const host = await startHost(display, { home, standins: true, env: { STANDIN_CONTROL: path.join(home, 'console.sock') } })
  try {
    const main = await pageFor(host, 'main')
    if (!(await hostHasHttpClient(main))) {
      console.log('start to last scene_sync:   skipped (the host has no HTTP client for pages)')
      return
    }
    await signInThroughHost(main)
    await waitForRoute(main, '/', 60000)
    await main.waitForSelector('[data-test="menu-openLive"]', { timeout: 60000 })
    const pressed = Date.now() - host.started
    await main.click('[data-test="menu-openLive"]')
    const lastScene = new RegExp(`^\\[VelkoDirector\\] scene_sync id=${700 + scenesCount - 1} `)
    const { at } = await host.waitForLine(lastScene, 120000)
    console.log(`start to last scene_sync:   ${(at - pressed).toFixed(0)} ms  (press in the hall to the console's line for the last scene)`)
  } finally {
    await host.stop()
    await display.stop()
    await cloud.stop()
  }
}

main().catch((error) => {
  console.error(error)
  process.exit(1)
})
