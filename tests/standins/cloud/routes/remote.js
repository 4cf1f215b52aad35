// The remote-control peer's signalling posts: the PC's answer and its ICE candidates to the phone. The
// stand-in keeps them in `requests`, where a test playing the phone reads them.
'use strict'

module.exports = function register(cloud) {
  cloud.api.post('/user/live/remote/main/init-connection', () => null)
  cloud.api.post('/user/live/remote/main/exchange-ice-candidate', () => null)
}
