// The update manifest and its packages on the storage listener (the update-manifest origin), played by the
// update-server stand-in. Controls: `update` {scenario changes} answers the whole scenario; `update-reset`.
'use strict'

const { UpdateServer } = require('../../updates/update-server')

module.exports = function register(cloud) {
  const updates = new UpdateServer()
  cloud.updates = updates
  const serve = ({ req, res }) => {
    if (!updates.handle(req, res)) return cloud.raw(404, 'not found')
    return undefined
  }
  cloud.storage.get('/pcapp/releases/latest.json', serve)
  cloud.storage.get('/pcapp/releases/{name}', serve)
  cloud.control('update', (changes) => updates.update(changes))
  cloud.control('update-reset', () => {
    updates.reset()
    return updates.scenario
  })
}
