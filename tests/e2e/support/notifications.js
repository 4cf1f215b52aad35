// A private session bus with the desktop notification service's stand-in on it: the host started with
// `env` sends its desktop notifications there, and `shown` holds each one the service was given.
'use strict'

const { spawn } = require('node:child_process')
const path = require('node:path')
const readline = require('node:readline')
const { waitFor } = require('./host')

const serviceScript = path.resolve(__dirname, '..', '..', 'standins', 'notifications', 'notification-service.py')

const ended = (child) =>
  child.exitCode !== null || child.signalCode !== null ? Promise.resolve() : new Promise((resolve) => child.once('exit', resolve))

// The first line a child writes, or a failure when it ends first.
function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout })
    lines.once('line', (line) => resolve({ line, lines }))
    child.once('exit', (code) => reject(new Error(`${what} ended with ${code} before it was ready`)))
  })
}

async function startNotificationService() {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  const children = [bus]
  const stop = async () => {
    for (const child of children) child.kill('SIGTERM')
    await Promise.all(children.map(ended))
  }
  try {
    const address = (await firstLine(bus, 'dbus-daemon')).line.trim()
    const service = spawn('/usr/bin/python3', [serviceScript], {
      env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ['ignore', 'pipe', 'inherit'],
    })
    children.push(service)
    const { line, lines } = await firstLine(service, 'the notification service stand-in')
    if (line !== 'ready') throw new Error(`the notification service stand-in said ${line}`)
    const shown = []
    lines.on('line', (text) => shown.push(JSON.parse(text)))
    return {
      env: { DBUS_SESSION_BUS_ADDRESS: address },
      shown,
      waitForShown: (what, match, timeoutMs = 20000) =>
        waitFor(`the desktop notification ${what}`, () => shown.find(match), timeoutMs),
      stop,
    }
  } catch (error) {
    await stop()
    throw error
  }
}

module.exports = { startNotificationService }
