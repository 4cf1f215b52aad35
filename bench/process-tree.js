// CPU of a process and everything it started, read from /proc: the benchmarks' share of one core.
'use strict'

const fs = require('node:fs')
const { descendants } = require('../tests/e2e/support/host')

const ticksPerSecond = 100 // USER_HZ on Linux

// CPU ticks (user + system) of every process of the tree, by pid.
function treeTicks(rootPid) {
  const ticks = new Map()
  for (const pid of [rootPid, ...descendants(rootPid)]) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8')
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
      ticks.set(pid, Number(fields[11]) + Number(fields[12]))
    } catch {}
  }
  return ticks
}

// % of one core the tree used between two samples; a process started in between counts from zero.
function cpuPercent(before, after, seconds) {
  let used = 0
  for (const [pid, value] of after) used += value - (before.get(pid) ?? 0)
  return (used / ticksPerSecond / seconds) * 100
}

module.exports = { ticksPerSecond, treeTicks, cpuPercent }
