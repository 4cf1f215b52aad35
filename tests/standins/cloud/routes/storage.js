// Uploaded files on the storage listener: state.storage.files maps a path to {type, base64}.
'use strict'

module.exports = function register(cloud) {
  cloud.storage.get('/{dir}/{name}', ({ path, state }) => {
    const file = state.storage && state.storage.files && Object.hasOwn(state.storage.files, path) ? state.storage.files[path] : null
    if (!file) return cloud.raw(404, 'not found')
    // Pages load stored pictures into canvases with crossOrigin "anonymous": without this header the
    // picture fails to load, and a canvas that drew it could not be exported.
    return cloud.raw(200, Buffer.from(file.base64, 'base64'), {
      'Content-Type': file.type || 'application/octet-stream',
      'Access-Control-Allow-Origin': '*',
    })
  })
}
