// A phone of the mobile app acting as a remote camera, played through the stand-in cloud: its WebRTC offer
// and candidates reach the broadcasting user's cloud socket as typed "webRTCMessage" pushes, its SRT and
// relay requests as live-room messages. Used by the end-to-end tests and by hand, with the application
// running against the stand-in cloud (tools/run-app.sh):
//   node tests/e2e/support/camera-phone.js offer [phone user id]        an offer, then three candidates
//   node tests/e2e/support/camera-phone.js srt [phone user id] [rendezvous public address]
'use strict'

const seededPhone = 2001
const seededHost = 1001

function fakePhone(cloud, { userId = seededPhone, hostUserId = seededHost } = {}) {
  const signal = (data) =>
    cloud.control('push', {
      userId: hostUserId,
      message: { type: 'webRTCMessage', data: { from_user_id: userId, target_user_id: hostUserId, ...data } },
    })
  const roomMessage = (type, data) =>
    cloud.control('live-room-message', { type, data, from_user_id: userId, userId: hostUserId, platform: 'app' })
  return {
    userId,
    offer: (sdp = `v=0\r\no=phone-${userId} 1 1 IN IP4 127.0.0.1\r\n`) => signal({ type: 'offer', data: { sdp, type: 'offer' } }),
    candidate: (candidate) => signal({ type: 'candidate', iceData: { candidate, sdpMid: '0', sdpMLineIndex: 0 } }),
    srtRequest: (data = {}) => roomMessage('srtStreamRequest', data),
    relayStart: (urls) => roomMessage('remoteRelayStart', urls),
    relayStop: () => roomMessage('remoteRelayStop', {}),
  }
}

async function main(argv) {
  const { buildOrigins } = require('./cloud')
  const [what = 'offer', user, address] = argv
  const api = buildOrigins().cloudApiOrigin.replace(/\/+$/, '')
  const control = (name, body) =>
    fetch(`${api}/__control/${name}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    }).then((response) => response.json())
  const phone = fakePhone({ control }, { userId: Number(user) || seededPhone })
  if (what === 'offer') {
    const reply = await phone.offer()
    for (const n of [1, 2, 3]) await phone.candidate(`candidate:${n} 1 udp 2122260223 127.0.0.1 ${50000 + n} typ host`)
    console.log(`offer and three candidates from ${phone.userId}: ${JSON.stringify(reply)}`)
  } else if (what === 'srt') {
    const reply = await phone.srtRequest(address ? { mode: 'rendezvous', public_addr: address } : {})
    console.log(`SRT request from ${phone.userId}: ${JSON.stringify(reply)}`)
  } else {
    throw new Error(`unknown phone action: ${what} (offer or srt)`)
  }
}

if (require.main === module) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(error.message)
    process.exit(1)
  })
}

module.exports = { fakePhone }
