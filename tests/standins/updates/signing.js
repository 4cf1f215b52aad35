// Signs update packages as the minisign tool does, with the test key kept in ../update_key/ (never a real
// key): the prehashed "ED" form by default, the legacy "Ed" form on request.
'use strict'

const crypto = require('node:crypto')
const fs = require('node:fs')
const path = require('node:path')

const keyDir = path.join(__dirname, '..', 'update_key')

function secondLine(text) {
  return text.split('\n')[1].trim()
}

// The unencrypted secret key: "Ed", KDF "\0\0", "B2", salt, limits, then id, secret key, checksum.
function loadKey(file = path.join(keyDir, 'velko-test.key')) {
  const raw = Buffer.from(secondLine(fs.readFileSync(file, 'utf8')), 'base64')
  const keyId = raw.subarray(54, 62)
  const seed = raw.subarray(62, 94)
  const pkcs8 = Buffer.concat([Buffer.from('302e020100300506032b657004220420', 'hex'), seed])
  return { keyId, privateKey: crypto.createPrivateKey({ key: pkcs8, format: 'der', type: 'pkcs8' }) }
}

// A key with a random id and random key bytes, which nobody trusts.
function randomKey() {
  const { privateKey } = crypto.generateKeyPairSync('ed25519')
  return { keyId: crypto.randomBytes(8), privateKey }
}

// The signature file's text. tamper may change {algorithm, keyId, trustedComment} after signing.
function signatureFile(bytes, { key = loadKey(), legacy = false, trustedComment, tamper } = {}) {
  const algorithm = legacy ? 'Ed' : 'ED'
  const message = legacy ? bytes : crypto.createHash('blake2b512').update(bytes).digest()
  const signature = crypto.sign(null, message, key.privateKey)
  const comment = trustedComment || `timestamp:${Math.floor(Date.now() / 1000)}`
  const global = crypto.sign(null, Buffer.concat([signature, Buffer.from(comment, 'utf8')]), key.privateKey)
  const parts = { algorithm, keyId: key.keyId, trustedComment: comment }
  if (tamper) tamper(parts)
  const line = Buffer.concat([Buffer.from(parts.algorithm, 'latin1'), parts.keyId, signature]).toString('base64')
  return `untrusted comment: signature from the stand-in's test key\n${line}\ntrusted comment: ${parts.trustedComment}\n${global.toString('base64')}\n`
}

module.exports = { loadKey, randomKey, signatureFile }
