// Rooms on the cloud WebSocket: a client subscribes to named rooms and receives what is said in them.
// Control room-message {"room", "message"} (or {"room", "scene", "action", "data"}) speaks in a room.
'use strict'

module.exports = function register(cloud) {
  const roomsOf = (client) => client.rooms || (client.rooms = new Set())
  const names = (message) => (Array.isArray(message.rooms) ? message.rooms.map(String).filter(Boolean) : [])

  cloud.onSocket('subscribe', (message, client) => {
    const rooms = names(message)
    for (const room of rooms) roomsOf(client).add(room)
    return { action: 'subscribed', rooms }
  })

  cloud.onSocket('unsubscribe', (message, client) => {
    const rooms = names(message)
    for (const room of rooms) roomsOf(client).delete(room)
    return { action: 'unsubscribed', rooms }
  })

  cloud.control('room-message', (body) => {
    const room = String(body.room || '')
    const message = body.message || { action: body.action || 'message', scene: body.scene || room, data: body.data ?? {} }
    const text = JSON.stringify(message)
    let sent = 0
    for (const client of cloud.sockets) {
      if (!roomsOf(client).has(room) || client.ws.readyState !== 1) continue
      client.ws.send(text)
      sent++
    }
    return { sent }
  })

  cloud.control('rooms', () => Array.from(cloud.sockets, (client) => ({ userId: client.userId, rooms: Array.from(roomsOf(client)) })))
}
