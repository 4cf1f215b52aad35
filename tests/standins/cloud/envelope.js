// The reply envelope of the cloud API and the failure a route throws to answer with a code.
'use strict'

class CloudError extends Error {
  // code: the envelope's code; status: the HTTP status (200 unless given).
  constructor(code, msg, { status = 200, data = null } = {}) {
    super(msg)
    this.code = code
    this.status = status
    this.data = data
  }
}

const ok = (data = null) => ({ code: 0, msg: 'success', message: 'success', data })

const failure = (code, msg, data = null) => ({ code, msg, message: msg, data })

module.exports = { CloudError, ok, failure }
