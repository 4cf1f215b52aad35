// The designer's canvas in a host page: a 200-element design exported to a document and loaded back, and
// a 1920 x 1080 picture warped on a 12 x 12 grid, each beside a plain canvas render of the same nodes in
// the same run (the ratios are what to compare between machines); and a corner of a warped 1920 x 1080
// picture dragged on the designer's canvas, pointer move to frame (raster forced by a pixel read), beside
// a plain move of the same picture. Goal: the corner drag at most 2x the plain move.
// Run: node bench/designer_canvas.js   (after tools/build.sh and npm ci in tests/e2e and tests/standins/cloud)
'use strict'

const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const { execFileSync } = require('node:child_process')
const { startDisplay, startHost, pageFor, repo } = require('../tests/e2e/support/host')

function bundle() {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-bench-designer-'))
  execFileSync(path.join(repo, 'pages', 'node_modules', '.bin', 'vite'),
    ['build', '--outDir', out, '--emptyOutDir', '--logLevel', 'error', '--config', path.join(repo, 'bench', 'designer', 'vite.config.mjs')],
    { cwd: path.join(repo, 'pages'), stdio: 'inherit' })
  return fs.readFileSync(path.join(out, 'designer-bench.js'), 'utf8')
}

const fixed = (n) => n.toFixed(2)

async function main() {
  const code = bundle()
  const display = await startDisplay()
  const host = await startHost(display, { standins: true })
  try {
    const page = await pageFor(host, 'main')
    await page.evaluate(code)
    const trip = await page.evaluate(() => window.__designerBench.roundTrip())
    const warp = await page.evaluate(() => window.__designerBench.warp())
    console.log(`200 elements, plain render:              ${fixed(trip.plainMs)} ms`)
    console.log(`200 elements, document round trip:       ${fixed(trip.roundTripMs)} ms  (x${fixed(trip.ratio)})`)
    console.log(`1920 x 1080 picture, plain render:       ${fixed(warp.plainMs)} ms`)
    console.log(`1920 x 1080 picture, warped (n = ${warp.grid}):    ${fixed(warp.warpedMs)} ms  (x${fixed(warp.ratio)})`)
    const drag = await page.evaluate(() => window.__designerBench.warpDrag())
    const against = (ms) => `${fixed(ms)} ms  (x${fixed(ms / drag.plainMove)})`
    console.log(`designer, pointer move to frame, median of ${drag.steps} moves, 1920 x 1080 picture:`)
    console.log(`  plain move (baseline):                  ${fixed(drag.plainMove)} ms`)
    console.log(`  warped corner drag (preview):           ${against(drag.cornerDrag)}  goal <= x2`)
    console.log(`  warped picture moved (preview):         ${against(drag.warpedMove)}`)
    console.log(`  warped corner drag, exact every move:   ${against(drag.exactDrag)}`)
    console.log(`  exact warp on release (corner, move):   ${fixed(drag.release)} ms, ${fixed(drag.moveRelease)} ms`)
  } finally {
    await host.stop()
    await display.stop()
  }
}

main().catch((error) => {
  console.error(error)
  process.exit(1)
})
