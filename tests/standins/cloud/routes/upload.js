// Multipart uploads to "/user/upload": the file is kept in the storage area and served on the storage
// listener under the returned path.
'use strict'

const crypto = require('node:crypto')
const { CloudError } = require('../envelope')
const { persistAreas } = require('../persist')

// The parts of a multipart body: [{name, filename, type, data}].
function parseMultipart(buffer, contentType) {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '')
  if (!match || !Buffer.isBuffer(buffer)) throw new CloudError(400, 'multipart body expected', { status: 400 })
  const delimiter = Buffer.from(`--${match[1] || match[2]}`)
  const parts = []
  let start = buffer.indexOf(delimiter)
  while (start >= 0) {
    const next = buffer.indexOf(delimiter, start + delimiter.length)
    if (next < 0) break
    const part = buffer.subarray(start + delimiter.length + 2, next - 2)
    const headerEnd = part.indexOf('\r\n\r\n')
    if (headerEnd >= 0) {
      const headers = part.subarray(0, headerEnd).toString('utf8')
      const name = /name="([^"]*)"/i.exec(headers)
      const filename = /filename="([^"]*)"/i.exec(headers)
      const type = /content-type:\s*([^\r\n]+)/i.exec(headers)
      parts.push({
        name: name ? name[1] : '',
        filename: filename ? filename[1] : null,
        type: type ? type[1].trim() : '',
        data: part.subarray(headerEnd + 4),
      })
    }
    start = next
  }
  return parts
}

const extensions = { 'image/png': '.png', 'image/jpeg': '.jpg', 'image/jpg': '.jpg', 'image/gif': '.gif', 'image/webp': '.webp' }

module.exports = function register(cloud) {
  const save = persistAreas(cloud, ['storage'])
  cloud.api.post('/user/upload', ({ req, bodyBuffer, state }) => {
    const file = parseMultipart(bodyBuffer, req.headers['content-type']).find((part) => part.name === 'file' && part.filename !== null)
    if (!file || file.data.length === 0) throw new CloudError(400, '未收到文件')
    const type = file.type || 'application/octet-stream'
    const filePath = `/uploads/${crypto.randomUUID()}${extensions[type.toLowerCase()] || ''}`
    state.storage = state.storage || { files: {} }
    state.storage.files = state.storage.files || {}
    state.storage.files[filePath] = { type, base64: file.data.toString('base64') }
    save()
    return { filePath, url: filePath, name: file.filename, size: file.data.length }
  })
}

module.exports.parseMultipart = parseMultipart
