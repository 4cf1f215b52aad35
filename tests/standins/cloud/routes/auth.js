// Signing in and staying signed in: SMS codes, password sign-in with the security check, QR sign-in (with a
// scan-login page on the scan origin for a person to confirm a code), the token refresh and the profile.
// A wrong code or password fails with a code other than 401, since 401 would sign the page out.
// Controls: sms-code (the code the next SMS carries), qr (mark a code scanned, confirmed or expired),
// password-check (ask for the security check at password sign-in), expire-token, mint-token (sign a test in).
'use strict'

const crypto = require('node:crypto')
const { CloudError } = require('../envelope')

const defaultSmsCode = '246810'
const qrLifetimeMs = 120000

const codes = {
  badPhone: 1001,
  badCode: 1002,
  badPassword: 1003,
  badRefresh: 1005,
  badQr: 1006,
}

// "+86" and "0086" in front of a mainland number are the same number.
function normalPhone(value) {
  const phone = String(value || '').trim().replace(/^(\+|00)86/, '')
  if (!/^1[3-9]\d{9}$|^9[28]\d{9}$/.test(phone)) throw new CloudError(codes.badPhone, '手机号格式错误')
  return phone
}

function randomToken(prefix) {
  return `${prefix}-${crypto.randomBytes(18).toString('base64url')}`
}

module.exports = function register(cloud) {
  const auth = () => {
    const area = cloud.state.auth || (cloud.state.auth = {})
    area.users = area.users || []
    area.tokens = area.tokens || {}
    area.refreshTokens = area.refreshTokens || {}
    area.sentCodes = area.sentCodes || {}
    area.qr = area.qr || {}
    return area
  }

  const publicUser = (user) => {
    const { password, ...rest } = user
    return rest
  }

  const userByPhone = (phone) => auth().users.find((user) => user.phone === phone) || null

  // A first SMS sign-in with an unknown number makes an account, as the real service does.
  const userForSms = (phone) => {
    const existing = userByPhone(phone)
    if (existing) return existing
    const area = auth()
    const id = area.users.reduce((max, user) => Math.max(max, user.id), 1000) + 1
    const user = { id, phone, password: '', nickname: `用户${phone.slice(-4)}`, avatar: '', gender: 0, groupId: 0, status: 1 }
    area.users.push(user)
    return user
  }

  const signIn = (user) => {
    const area = auth()
    const token = randomToken('t')
    const refreshToken = randomToken('r')
    area.tokens[token] = user.id
    area.refreshTokens[refreshToken] = user.id
    return { token, refreshToken, user: publicUser(user) }
  }

  // The code an SMS to this phone carried; the seeded code when none was sent.
  const checkSmsCode = (phone, code) => {
    const expected = auth().sentCodes[phone] || auth().smsCode || defaultSmsCode
    if (String(code || '') !== expected) throw new CloudError(codes.badCode, '验证码错误')
    delete auth().sentCodes[phone]
  }

  cloud.api.post(
    '/user/auth/sendCode',
    ({ body }) => {
      const phone = normalPhone(body && body.phone)
      auth().sentCodes[phone] = auth().smsCode || defaultSmsCode
      return null
    },
    { auth: false },
  )

  cloud.api.post(
    '/user/auth/loginByCode',
    ({ body }) => {
      const phone = normalPhone(body && body.phone)
      checkSmsCode(phone, body.code)
      return signIn(userForSms(phone))
    },
    { auth: false },
  )

  cloud.api.post(
    '/user/auth/login',
    ({ body }) => {
      const phone = normalPhone(body && body.phone)
      const user = userByPhone(phone)
      if (!user || !user.password || user.password !== String(body.password || '')) {
        throw new CloudError(codes.badPassword, '账号或密码错误')
      }
      if (auth().passwordCheck) {
        if (body.code === undefined || body.code === null || body.code === '') return { needVerify: true }
        checkSmsCode(phone, body.code)
      }
      return signIn(user)
    },
    { auth: false },
  )

  cloud.api.post(
    '/user/auth/qr/create',
    () => {
      const qrToken = randomToken('q')
      auth().qr[qrToken] = { status: 'pending', userId: null, createdAt: Date.now() }
      return { qrToken }
    },
    { auth: false },
  )

  // Expiry is a status, answered with code 0 like the others.
  cloud.api.post(
    '/user/auth/qr/status',
    ({ body }) => {
      const entry = auth().qr[String((body && body.qrToken) || '')]
      if (!entry) return { status: 'expired' }
      if (entry.status !== 'confirmed' && Date.now() - entry.createdAt > qrLifetimeMs) entry.status = 'expired'
      if (entry.status !== 'confirmed') return { status: entry.status }
      const user = auth().users.find((candidate) => candidate.id === entry.userId)
      delete auth().qr[String(body.qrToken)]
      if (!user) return { status: 'expired' }
      return { status: 'confirmed', ...signIn(user) }
    },
    { auth: false },
  )

  cloud.api.post(
    '/user/auth/refresh',
    ({ body }) => {
      const area = auth()
      const refreshToken = String((body && body.refreshToken) || '')
      const userId = Object.hasOwn(area.refreshTokens, refreshToken) ? area.refreshTokens[refreshToken] : undefined
      const user = area.users.find((candidate) => candidate.id === userId)
      if (!user) throw new CloudError(codes.badRefresh, '刷新令牌无效')
      delete area.refreshTokens[refreshToken]
      const { token, refreshToken: next } = signIn(user)
      return { token, refreshToken: next }
    },
    { auth: false },
  )

  cloud.api.get('/user/profile', ({ user }) => publicUser(user))

  // --- the scan-login page a person (or a test) uses to scan and confirm a code ---

  const qrEntry = (qrToken) => {
    const entry = auth().qr[String(qrToken || '')]
    if (!entry) throw new CloudError(codes.badQr, '二维码已失效')
    return entry
  }

  const escapeHtml = (text) =>
    String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c])

  const scanPage = (qrToken, note) => {
    const token = escapeHtml(qrToken)
    const form = (action, label) =>
      `<form method="post" action="/scan-login/${action}?qrToken=${encodeURIComponent(qrToken)}"><button>${label}</button></form>`
    return cloud.raw(
      200,
      `<!doctype html><meta charset="utf-8"><title>扫码登录</title><body style="font-family:sans-serif">` +
        `<h3>Velko Sports 扫码登录</h3><p>二维码：<code>${token}</code></p><p>${escapeHtml(note)}</p>` +
        `${form('scan', '扫码')}${form('confirm', '确认登录')}</body>`,
      { 'Content-Type': 'text/html; charset=utf-8' },
    )
  }

  const markQr = (qrToken, status, userId) => {
    const entry = qrEntry(qrToken)
    const user = userId ? auth().users.find((candidate) => candidate.id === Number(userId)) : auth().users[0]
    if (status === 'confirmed' && !user) throw new CloudError(codes.badQr, '没有可登录的账号')
    entry.status = status
    if (status === 'expired') entry.createdAt = 0
    if (status === 'confirmed') entry.userId = user.id
    return { status }
  }

  cloud.scan.get('/scan-login', ({ query }) => scanPage(query.qrToken || '', '请在下方确认登录'))
  cloud.scan.post('/scan-login/scan', ({ query }) => {
    markQr(query.qrToken, 'scanned')
    return scanPage(query.qrToken, '已扫码，等待确认')
  })
  cloud.scan.post('/scan-login/confirm', ({ query }) => {
    markQr(query.qrToken, 'confirmed')
    return scanPage(query.qrToken, '已确认，电脑端将完成登录')
  })

  // --- controls ---

  // {"code": "123456"}: the code every following SMS carries; without a code the seeded one again.
  cloud.control('sms-code', (body) => {
    auth().smsCode = body.code ? String(body.code) : ''
    return { code: auth().smsCode || defaultSmsCode }
  })
  // {"qrToken", "status": "scanned" | "confirmed" | "expired", "userId"?}; without a token, the newest code.
  cloud.control('qr', (body) => {
    const tokens = Object.keys(auth().qr)
    const qrToken = body.qrToken || tokens[tokens.length - 1]
    if (!['scanned', 'confirmed', 'expired'].includes(body.status)) throw new CloudError(400, 'status is scanned, confirmed or expired', { status: 400 })
    return { qrToken, ...markQr(qrToken, body.status, body.userId) }
  })
  cloud.control('qr-codes', () => auth().qr)
  // {"on": true}: password sign-in answers needVerify until turned off.
  cloud.control('password-check', (body) => {
    auth().passwordCheck = !!body.on
    return { on: auth().passwordCheck }
  })
  // {"token"} or {"userId"}: that access token (or every one of the user) stops working.
  // {token | userId, dropSockets?}: dropSockets also closes the sockets opened with an expired token, as
  // the cloud ends a session whose token has lapsed.
  cloud.control('expire-token', (body) => {
    const tokens = auth().tokens
    let expired = 0
    const gone = new Set()
    for (const [token, userId] of Object.entries(tokens)) {
      if (token === body.token || (body.userId !== undefined && userId === Number(body.userId))) {
        delete tokens[token]
        gone.add(token)
        expired++
      }
    }
    if (body.dropSockets) for (const client of cloud.sockets) if (gone.has(client.token)) client.ws.terminate()
    return { expired }
  })
  // {"phone"?}: a fresh sign-in for the seeded (or named) user, as a sign-in call would answer it.
  cloud.control('mint-token', (body) => {
    const user = body.phone ? userByPhone(normalPhone(body.phone)) : auth().users[0]
    if (!user) throw new CloudError(404, 'no such user', { status: 404 })
    return signIn(user)
  })
}
