// The cloud WebSocket's keep-alive.
'use strict'

module.exports = function register(cloud) {
  cloud.onSocket('ping', () => ({ action: 'pong' }))
}
