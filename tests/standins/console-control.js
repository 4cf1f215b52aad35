// Talks to the director console stand-in over its control channel: one JSON request per line, one JSON
// answer per line, in order. Used by the end-to-end tests and by hand:
//   node tests/standins/console-control.js <control socket> quit
//   node tests/standins/console-control.js <control socket> '{"op":"state"}'
'use strict'
const net = require('node:net')

function connectConsole(socketPath, { attempts = 250 } = {}) {
  return new Promise((resolve, reject) => {
    let tries = 0
    const attempt = () => {
      const socket = net.createConnection(socketPath)
      socket.once('connect', () => resolve(wrap(socket)))
      socket.once('error', (error) => {
        socket.destroy()
        if (++tries >= attempts) reject(error)
        else setTimeout(attempt, 40)
      })
    }
    attempt()
  })
}

function wrap(socket) {
  const waiting = []
  let buffered = ''
  socket.setEncoding('utf8')
  socket.on('data', (chunk) => {
    buffered += chunk
    for (let end = buffered.indexOf('\n'); end >= 0; end = buffered.indexOf('\n')) {
      const line = buffered.slice(0, end)
      buffered = buffered.slice(end + 1)
      const next = waiting.shift()
      if (next) next.resolve(JSON.parse(line))
    }
  })
  socket.on('close', () => {
    for (const next of waiting.splice(0)) next.reject(new Error('the console stand-in closed its control channel'))
  })
  return {
    request(message) {
      return new Promise((resolve, reject) => {
        waiting.push({ resolve, reject })
        socket.write(`${JSON.stringify(message)}\n`)
      })
    },
    /** For requests the stand-in does not answer (quit, crash): resolves when the channel closes. */
    requestAndClose(message) {
      return new Promise((resolve) => {
        socket.once('close', resolve)
        socket.write(`${JSON.stringify(message)}\n`)
      })
    },
    close: () => socket.end(),
  }
}

module.exports = { connectConsole }

if (require.main === module) {
  const [socketPath, what] = process.argv.slice(2)
  if (!socketPath || !what) {
    console.error('usage: console-control.js <control socket> quit | crash | \'{"op":...}\'')
    process.exit(2)
  }
  const message = what === 'quit' || what === 'crash' ? { op: what } : JSON.parse(what)
  connectConsole(socketPath, { attempts: 1 })
    .then(async (control) => {
      if (message.op === 'quit' || message.op === 'crash') await control.requestAndClose(message)
      else console.log(JSON.stringify(await control.request(message)))
      control.close()
    })
    .catch((error) => {
      console.error(error.message)
      process.exit(1)
    })
}
