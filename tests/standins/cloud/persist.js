// Keeps chosen areas of the stand-in's state in a JSON file, so that a restart of the run command keeps
// what a user created there. The file is VELKO_CLOUD_STATE_FILE; without it nothing is kept.
'use strict'

const fs = require('node:fs')
const path = require('node:path')

const stateFile = () => process.env.VELKO_CLOUD_STATE_FILE || ''

function readSaved() {
  const file = stateFile()
  if (!file) return {}
  try {
    const saved = JSON.parse(fs.readFileSync(file, 'utf8'))
    return saved && typeof saved === 'object' && !Array.isArray(saved) ? saved : {}
  } catch {
    return {}
  }
}

const keptAreas = new WeakMap()

// Puts the saved copy of each area back into the state; returns save(), which writes every kept area whole.
function persistAreas(cloud, areas) {
  const saved = readSaved()
  if (!keptAreas.has(cloud)) keptAreas.set(cloud, new Set())
  const kept = keptAreas.get(cloud)
  for (const area of areas) {
    kept.add(area)
    if (Object.hasOwn(saved, area)) cloud.state[area] = saved[area]
  }
  return function save() {
    const file = stateFile()
    if (!file) return
    const current = readSaved()
    for (const area of kept) if (cloud.state[area] !== undefined) current[area] = cloud.state[area]
    fs.mkdirSync(path.dirname(file), { recursive: true })
    const temp = `${file}.${process.pid}.tmp`
    fs.writeFileSync(temp, JSON.stringify(current))
    fs.renameSync(temp, file)
  }
}

module.exports = { persistAreas }
