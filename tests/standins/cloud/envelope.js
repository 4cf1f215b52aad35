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

// Path and query ids are positive integers; anything else is the caller's fault.
function idOf(value, what) {
  const id = Number(value)
  if (!Number.isInteger(id) || id <= 0) throw new CloudError(400, `${what}无效`)
  return id
}

// An area's state, which a route cannot serve when the seed left it out.
function seededArea(state, key, what) {
  if (!state[key]) throw new CloudError(500, `no ${what} data seeded`)
  return state[key]
}

module.exports = { CloudError, ok, failure, idOf, seededArea }
