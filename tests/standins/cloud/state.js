// The service's memory: one object per area, started from the seed files (seed/<area>.json) and put back
// by a reset. Routes read and change `cloud.state.<area>`.
'use strict'

const fs = require('node:fs')
const path = require('node:path')

const seedDir = path.join(__dirname, 'seed')

function loadSeed(dir = seedDir) {
  const seed = {}
  for (const file of fs.readdirSync(dir).sort()) {
    if (!file.endsWith('.json')) continue
    seed[file.slice(0, -'.json'.length)] = JSON.parse(fs.readFileSync(path.join(dir, file), 'utf8'))
  }
  return seed
}

const deepCopy = (value) => structuredClone(value)

module.exports = { loadSeed, deepCopy }
