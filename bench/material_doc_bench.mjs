// Material document converters on a 200-element scene, both ways, beside a baseline from the same
// run: a JSON deep copy of the same scene (visiting every key once, the least a converter can do).
// Run: node bench/material_doc_bench.mjs   (after npm ci in pages; BENCH_ELEMENTS and BENCH_ROUNDS
// change the scene size and the number of timed rounds)
import { fileURLToPath, pathToFileURL } from 'node:url'
import { performance } from 'node:perf_hooks'

const pagesDir = fileURLToPath(new URL('../pages/', import.meta.url))
const elements = Number(process.env.BENCH_ELEMENTS || 200)
const rounds = Number(process.env.BENCH_ROUNDS || 500)

// The converters are TypeScript: load them through the pages' own Vite, as the tests do.
const { runnerImport } = await import(pathToFileURL(`${pagesDir}node_modules/vite/dist/node/index.js`).href)
const load = async (file) => (await runnerImport(`${pagesDir}src/material-doc/${file}`, { root: pagesDir, logLevel: 'silent' })).module
const convert = await load('index.ts')
const { largeScene } = await load('test-fixtures.ts')

const scene = largeScene(elements)
const sceneText = JSON.stringify(scene)
const doc = convert.canvas_to_doc(scene, 'bench', 'score_bar')
const playable = convert.scene_material_to_doc({ name: 'bench', type: 'score_bar', content: sceneText })

const cases = [
  ['baseline: JSON deep copy of the scene', () => JSON.parse(JSON.stringify(scene))],
  ['canvas_to_doc (canvas -> document)', () => convert.canvas_to_doc(scene, 'bench', 'score_bar')],
  ['doc_to_canvas (document -> canvas)', () => convert.doc_to_canvas(doc)],
  ['scene_material_to_doc (stored text -> document)', () => convert.scene_material_to_doc({ name: 'bench', type: 'score_bar', content: sceneText })],
  ['doc_to_scene_content (document -> stored node)', () => convert.doc_to_scene_content(playable)],
]

function measure(run) {
  for (let i = 0; i < 50; i++) run()
  const times = []
  for (let i = 0; i < rounds; i++) {
    const start = performance.now()
    run()
    times.push(performance.now() - start)
  }
  times.sort((a, b) => a - b)
  return { median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)] }
}

const counted = (root) => 1 + (root.children ?? []).reduce((sum, child) => sum + counted(child), 0)
console.log(`material document converters: ${elements} top-level elements (${counted(scene) - 1} nodes), ${rounds} rounds`)
const baseline = measure(cases[0][1])
for (const [name, run] of cases) {
  const { median, p95 } = run === cases[0][1] ? baseline : measure(run)
  const ratio = (median / baseline.median).toFixed(2)
  console.log(`${name.padEnd(50)} median ${median.toFixed(3)} ms   p95 ${p95.toFixed(3)} ms   ${ratio} x baseline`)
}
const both = measure(() => convert.doc_to_canvas(convert.canvas_to_doc(scene, 'bench', 'score_bar')))
console.log(`${'canvas -> document -> canvas'.padEnd(50)} median ${both.median.toFixed(3)} ms   p95 ${both.p95.toFixed(3)} ms   (aim: under 5 ms)`)
process.exit(0)
