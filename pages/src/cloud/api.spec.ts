import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { buildUrl, CloudError, createCloudApi, outcomeUnknown, resolveAssetUrl, toldByClient, userText, type AccountHooks } from './api'
import { cloudMessages, type CloudMessageKey } from './messages'
import { utf8Decode, utf8Encode } from './bytes'
import { configureCloud } from './settings'
import type { CloudTransport, TransportReply, TransportRequest } from './transport'

const API = 'http://api.test:9000'

type Handler = (request: TransportRequest) => Promise<TransportReply> | TransportReply

function json(status: number, body: unknown, headers: Record<string, string> = {}, url = API): TransportReply {
  return { status, url, headers, body: utf8Encode(JSON.stringify(body)) }
}

function fakeTransport(handler: Handler) {
  const sent: TransportRequest[] = []
  const cancelled: number[] = []
  const transport: CloudTransport = {
    send: async (request) => {
      sent.push(request)
      return handler(request)
    },
    cancel: (id) => cancelled.push(id),
  }
  return { transport, sent, cancelled }
}

function fakeAccount(token = 'T1', refreshToken = 'R1') {
  const state = { token, refreshToken, logouts: 0, syncs: 0, updates: [] as Array<[string?, string?]> }
  const hooks: AccountHooks = {
    getToken: () => state.token,
    getRefreshToken: () => state.refreshToken,
    updateTokens: (t, r) => {
      state.updates.push([t, r])
      if (t) state.token = t
      if (r) state.refreshToken = r
    },
    logout: () => {
      state.logouts++
      state.token = ''
      state.refreshToken = ''
    },
    syncAccountInfo: async () => {
      state.syncs++
    },
  }
  return { state, hooks }
}

function setup(handler: Handler, account = fakeAccount()) {
  const fake = fakeTransport(handler)
  const toasts: string[] = []
  const api = createCloudApi({ transport: fake.transport, toast: (text) => toasts.push(text) })
  api.installHooks(account.hooks)
  return { api, toasts, account, ...fake }
}

function queryOf(url: string): URLSearchParams {
  return new URL(url).searchParams
}

function bodyText(request: TransportRequest): string {
  return request.body ? utf8Decode(request.body) : ''
}

beforeEach(() => {
  configureCloud({ apiOrigin: API, storageOrigin: 'http://files.test' })
  localStorage.clear()
})

afterEach(() => {
  vi.useRealTimers()
})

describe('request headers and address', () => {
  it.each([
    { name: 'signed-in call to the API', path: '/user/profile', options: {}, auth: 'Bearer T1', device: true },
    { name: 'withToken false', path: '/user/profile', options: { withToken: false }, auth: undefined, device: true },
    { name: 'absolute URL of another origin', path: 'http://update.test/x.json', options: {}, auth: undefined, device: false },
    { name: 'absolute URL of the API origin', path: `${API}/user/a`, options: {}, auth: 'Bearer T1', device: true },
  ])('$name', async ({ path, options, auth, device }) => {
    const { api, sent } = setup(() => json(200, { code: 0, data: 1 }))
    await api.get(path, options)
    const headers = sent[0].headers
    expect(headers.Authorization).toBe(auth)
    expect('X-Device-Id' in headers).toBe(device)
    expect(headers['X-Platform']).toBe('pc')
    expect(headers.Origin).toBe(API)
    expect(headers['Content-Type']).toBe('application/json')
  })

  it('gives every GET attempt a fresh "_" stamp and keeps the caller\'s parameters first', async () => {
    vi.useFakeTimers({ now: 1000 })
    let calls = 0
    const { api, sent } = setup(() => (++calls < 3 ? json(503, {}) : json(200, { code: 0, data: 'ok' })))
    const done = api.get('/user/match/list', { params: { page: 1, keyword: 'a b', skip: null, none: undefined } })
    await vi.advanceTimersByTimeAsync(2000)
    await expect(done).resolves.toBe('ok')
    const stamps = sent.map((r) => queryOf(r.url).get('_'))
    expect(new Set(stamps).size).toBe(3)
    expect(sent[0].url).toMatch(/\/user\/match\/list\?page=1&keyword=a\+b&_=\d+$/)
  })

  it.each([
    ['/user/a', {}, `${API}/user/a`],
    ['user/a', {}, `${API}/user/a`],
    ['/user/a?x=1', { y: 2 }, `${API}/user/a?x=1&y=2`],
    ['HTTPS://other.test/p', { q: 'é' }, 'HTTPS://other.test/p?q=%C3%A9'],
  ] as const)('buildUrl(%s)', (path, params, expected) => {
    expect(buildUrl(path, `${API}/`, params)).toBe(expected)
  })
})

describe('retries', () => {
  it.each([
    { name: 'GET 502 is sent three times, 1 s apart, then fails', method: 'get', status: 502, sends: 3 },
    { name: 'GET 404 is sent once', method: 'get', status: 404, sends: 1 },
    { name: 'POST 502 is sent once', method: 'post', status: 502, sends: 1 },
    { name: 'DELETE 500 is sent once', method: 'delete', status: 500, sends: 1 },
  ] as const)('$name', async ({ method, status, sends }) => {
    vi.useFakeTimers()
    const { api, sent } = setup(() => json(status, { code: 0 }))
    const done = (method === 'post' ? api.post('/user/a', {}) : api[method]('/user/a')).catch((e: unknown) => e)
    await vi.advanceTimersByTimeAsync(999)
    expect(sent.length).toBe(Math.min(sends, 1))
    await vi.advanceTimersByTimeAsync(5000)
    const error = await done
    expect(error).toBeInstanceOf(CloudError)
    expect((error as CloudError).status).toBe(status)
    expect(sent.length).toBe(sends)
  })

  it('a GET with no reply is cancelled after its time-out and retried', async () => {
    vi.useFakeTimers()
    let calls = 0
    const { api, sent, cancelled } = setup(() =>
      ++calls === 1 ? new Promise<TransportReply>(() => undefined) : json(200, { code: 0, data: 7 }),
    )
    const done = api.get('/user/a')
    await vi.advanceTimersByTimeAsync(15000)
    expect(cancelled).toEqual([expect.any(Number)])
    expect(cancelled[0]).toBe(sent[0].id)
    await vi.advanceTimersByTimeAsync(1000)
    await expect(done).resolves.toBe(7)
    expect(sent.length).toBe(2)
  })
})

describe('failures without a usable reply', () => {
  const hang = () => new Promise<TransportReply>(() => undefined)
  const refuse = () => Promise.reject(new Error('connection refused'))
  it.each([
    { name: 'POST meets HTTP 502', method: 'post', reply: () => json(502, { code: 0 }), show: true, toasts: ['服务暂时不可用，请稍后重试'] },
    { name: 'POST meets HTTP 502, quiet', method: 'post', reply: () => json(502, { code: 0 }), show: false, toasts: [] },
    { name: 'GET meets HTTP 503 on every try', method: 'get', reply: () => json(503, 'busy'), show: true, toasts: ['服务暂时不可用，请稍后重试'] },
    { name: 'GET meets HTTP 404', method: 'get', reply: () => json(404, { code: 0 }), show: true, toasts: ['操作失败'] },
    { name: 'PUT gets no reply (network failure)', method: 'put', reply: refuse, show: true, toasts: ['网络请求错误'] },
    { name: 'GET gets no reply, quiet', method: 'get', reply: refuse, show: false, toasts: [] },
    { name: 'DELETE times out', method: 'delete', reply: hang, show: true, toasts: ['请求超时，请稍后重试'] },
    { name: 'GET times out, quiet', method: 'get', reply: hang, show: false, toasts: [] },
  ] as const)('$name', async ({ method, reply, show, toasts: expected }) => {
    vi.useFakeTimers()
    const { api, toasts } = setup(reply)
    const options = { showErrorMessage: show }
    const call = method === 'post' || method === 'put' ? api[method]('/user/a', {}, options) : api[method]('/user/a', options)
    const done = call.catch((e: unknown) => e)
    await vi.advanceTimersByTimeAsync(3 * 15000 + 3000)
    const error = await done
    expect(error).toBeInstanceOf(CloudError)
    expect(toasts).toEqual(expected)
    // A caller that shows its own text for a failure looks here first, so the user reads one message.
    expect(toldByClient(error)).toBe(show)
  })

  it('shares the 2-second limit with the server\'s failure texts', async () => {
    vi.useFakeTimers({ now: 0 })
    let status = 200
    const { api, toasts } = setup(() => json(status, { code: 9, msg: 'bad' }))
    await api.post('/user/a').catch(() => undefined)
    status = 502
    vi.setSystemTime(1000)
    const hidden = await api.post('/user/a').catch((e: unknown) => e)
    vi.setSystemTime(2500)
    await api.post('/user/a').catch(() => undefined)
    expect(toasts).toEqual(['bad', '服务暂时不可用，请稍后重试'])
    // Hidden by the limit, but the user was just told: the caller must not add a second message.
    expect(toldByClient(hidden)).toBe(true)
  })

  it.each([
    { name: 'HTTP 401', reply: () => json(401, {}) },
    { name: 'code 401', reply: () => json(200, { code: 401 }) },
  ])('a call that loses the sign-in ($name) shows the one sign-in text', async ({ reply }) => {
    const { api, toasts, account } = setup((request) =>
      request.url.endsWith('/user/auth/refresh') ? json(200, { code: 1005, msg: 'no' }) : reply(),
    )
    const error = await api.post('/user/a', {}).catch((e: unknown) => e)
    expect(toasts).toEqual(['登录过期，请重新登录'])
    expect(toldByClient(error)).toBe(true)
    expect(account.state.logouts).toBe(1)
  })

  it.each([
    { name: 'code failure, shown', body: { code: 7, msg: 'x' }, show: true, told: true },
    { name: 'code failure, quiet', body: { code: 7, msg: 'x' }, show: false, told: false },
  ])('marks what it told: $name', async ({ body, show, told }) => {
    const { api } = setup(() => json(200, body))
    expect(toldByClient(await api.get('/user/a', { showErrorMessage: show }).catch((e: unknown) => e))).toBe(told)
  })
})

describe('the user\'s words for every failure', () => {
  const hang = () => new Promise<TransportReply>(() => undefined)
  const drop = () => Promise.reject(new Error('connection reset by peer'))
  const english = (key: CloudMessageKey) => cloudMessages.en.common[key.slice('common.'.length) as keyof (typeof cloudMessages)['en']['common']]
  // Each failure: what the caller's error says in each language, and whether the request may still have
  // been carried out (a payment then asks the cloud before it tells anything).
  it.each([
    { name: 'HTTP 502', reply: () => json(502, { code: 500, msg: 'Bad Gateway' }), zh: '服务暂时不可用，请稍后重试', en: 'The service is temporarily unavailable, please try again later', unknown: true },
    { name: 'HTTP 502 with a page', reply: () => ({ status: 502, url: API, headers: {}, body: utf8Encode('<html>502</html>') }), zh: '服务暂时不可用，请稍后重试', en: 'The service is temporarily unavailable, please try again later', unknown: true },
    { name: 'time-out', reply: hang, zh: '请求超时，请稍后重试', en: 'The request timed out, please try again later', unknown: true },
    { name: 'dropped connection', reply: drop, zh: '网络请求错误', en: 'Network error', unknown: true },
    { name: 'a reply that is not JSON', reply: () => ({ status: 200, url: API, headers: {}, body: utf8Encode('<html>') }), zh: '网络请求错误', en: 'Network error', unknown: true },
    { name: 'HTTP 401 that cannot be renewed', reply: () => json(401, {}), zh: '登录过期，请重新登录', en: 'Session expired, please sign in again', unknown: false },
    { name: "the envelope's own text", reply: () => json(200, { code: 1001, msg: '余额不足' }), zh: '余额不足', en: '余额不足', unknown: false },
    { name: "an HTTP 400 with the cloud's text", reply: () => json(400, { code: 400, msg: '订单不存在' }), zh: '订单不存在', en: '订单不存在', unknown: false },
    { name: 'an HTTP 403 without text', reply: () => json(403, 'forbidden'), zh: '操作失败', en: 'Failed', unknown: false },
  ])('$name', async ({ reply, zh, en, unknown }) => {
    vi.useFakeTimers()
    for (const [translate, expected] of [[undefined, zh], [english, en]] as const) {
      const fake = fakeTransport((request) => (request.url.endsWith('/user/auth/refresh') ? json(200, { code: 1005 }) : reply()))
      const toasts: string[] = []
      const api = createCloudApi({ transport: fake.transport, toast: (text) => toasts.push(text), ...(translate ? { translate } : {}) })
      api.installHooks(fakeAccount().hooks)
      const done = api.post('/user/pay/cashier/pay', {}).catch((e: unknown) => e)
      await vi.advanceTimersByTimeAsync(15000)
      const error = await done
      expect(error).toBeInstanceOf(CloudError)
      expect((error as CloudError).message).toBe(expected)
      expect(toasts).toEqual([expected])
      expect(userText(error, 'ours')).toBe(expected)
      expect(outcomeUnknown(error)).toBe(unknown)
    }
  })

  it('keeps what the transport said out of the text, for logs only', async () => {
    const { api } = setup(() => json(502, {}))
    const error = (await api.post('/user/a', {}).catch((e: unknown) => e)) as CloudError
    expect(error.message).not.toMatch(/HTTP|502/)
    expect(error.detail).toBe('HTTP 502')
    expect(error.status).toBe(502)
  })

  it('a failure that is not the client\'s gets the caller\'s text', () => {
    expect(userText(new TypeError("Cannot read properties of undefined (reading 'x')"), '获取订单信息失败')).toBe('获取订单信息失败')
    expect(userText('timeout of 15000ms exceeded', '获取订单信息失败')).toBe('获取订单信息失败')
  })
})

describe('envelope', () => {
  it.each([
    { name: 'code 0 gives data', body: { code: 0, data: { a: 1 } }, show: true, result: { a: 1 }, toast: [] },
    { name: 'no code gives the body', body: { list: [1] }, show: true, result: { list: [1] }, toast: [] },
    { name: 'failure code shows msg', body: { code: 1001, msg: 'x' }, show: true, error: 'x', code: 1001, toast: ['x'] },
    { name: 'message wins over msg', body: { code: 7, message: 'm', msg: 'x' }, show: true, error: 'm', code: 7, toast: ['m'] },
    { name: 'quiet failure', body: { code: 1001, msg: 'x' }, show: false, error: 'x', code: 1001, toast: [] },
    { name: 'failure without text', body: { code: 3 }, show: true, error: '操作失败', code: 3, toast: ['操作失败'] },
    { name: 'not JSON', body: '<html>', show: true, error: '网络请求错误', toast: ['网络请求错误'] },
    { name: 'not JSON, quiet', body: '<html>', show: false, error: '网络请求错误', toast: [] },
  ])('$name', async ({ body, show, result, error, code, toast }) => {
    const { api, toasts } = setup(() =>
      typeof body === 'string' ? { status: 200, url: API, headers: {}, body: utf8Encode(body) } : json(200, body),
    )
    const call = api.get('/user/a', { showErrorMessage: show })
    if (error) {
      const failure = (await call.catch((e: unknown) => e)) as CloudError
      expect(failure.message).toBe(error)
      expect(failure.code).toBe(code)
    } else {
      await expect(call).resolves.toEqual(result)
    }
    expect(toasts).toEqual(toast)
  })

  it('rawResponse resolves to the whole reply', async () => {
    const { api } = setup(() => json(200, { code: 5 }, { 'x-a': '1' }))
    const reply = await api.post<{ status: number; data: unknown; headers: Record<string, string> }>('/user/a', {}, {
      rawResponse: true,
    })
    expect(reply.status).toBe(200)
    expect(reply.data).toEqual({ code: 5 })
    expect(reply.headers['x-a']).toBe('1')
  })

  it('shows at most one error toast every 2 seconds, counting from the last one shown', async () => {
    vi.useFakeTimers({ now: 0 })
    const { api, toasts } = setup(() => json(200, { code: 9, msg: 'bad' }))
    const fail = () => api.post('/user/a').catch(() => undefined)
    await fail()
    vi.setSystemTime(1500)
    await fail()
    vi.setSystemTime(2100)
    await fail()
    vi.setSystemTime(3000)
    await fail()
    vi.setSystemTime(4100)
    await fail()
    expect(toasts).toEqual(['bad', 'bad', 'bad'])
  })
})

describe('token refresh', () => {
  function refreshReply(token: string, refreshToken: string) {
    return json(200, { code: 0, data: { token, refreshToken } })
  }

  it('ten parallel 401s make one refresh, then ten re-issued reads with the new token', async () => {
    const { api, sent, account } = setup((request) => {
      if (request.url.endsWith('/user/auth/refresh')) return refreshReply('T2', 'R2')
      return request.headers.Authorization === 'Bearer T2' ? json(200, { code: 0, data: 'ok' }) : json(200, { code: 401 })
    })
    const results = await Promise.all(Array.from({ length: 10 }, () => api.get('/user/a')))
    expect(results).toEqual(Array(10).fill('ok'))
    const refreshes = sent.filter((r) => r.url.endsWith('/user/auth/refresh'))
    expect(refreshes.length).toBe(1)
    expect(JSON.parse(bodyText(refreshes[0]))).toEqual({ refreshToken: 'R1' })
    expect(refreshes[0].headers.Authorization).toBeUndefined()
    expect(sent.filter((r) => r.headers.Authorization === 'Bearer T2').length).toBe(10)
    expect(account.state).toMatchObject({ token: 'T2', refreshToken: 'R2', logouts: 0 })
  })

  it('an HTTP 401 takes the same path as a body code 401', async () => {
    const { api, sent } = setup((request) => {
      if (request.url.endsWith('/user/auth/refresh')) return refreshReply('T2', 'R2')
      return request.headers.Authorization === 'Bearer T2' ? json(200, { code: 0, data: 1 }) : json(401, {})
    })
    await expect(api.post('/user/a', {})).resolves.toBe(1)
    expect(sent.length).toBe(3)
  })

  it('a 401 for a request sent with an older token is re-issued without a new refresh', async () => {
    const account = fakeAccount()
    const { api, sent } = setup((request) => {
      if (request.headers.Authorization === 'Bearer T1') {
        account.state.token = 'T9' // renewed meanwhile, as another call's refresh would
        return json(200, { code: 401 })
      }
      return json(200, { code: 0, data: 'fresh' })
    }, account)
    await expect(api.get('/user/a')).resolves.toBe('fresh')
    expect(sent.map((r) => r.headers.Authorization)).toEqual(['Bearer T1', 'Bearer T9'])
  })

  it('a failed refresh adopts the host\'s newer pair and refreshes once more with it', async () => {
    const account = fakeAccount()
    account.hooks.syncAccountInfo = async () => {
      account.state.token = 'H1'
      account.state.refreshToken = 'HR1'
    }
    const { api, sent } = setup((request) => {
      if (request.url.endsWith('/user/auth/refresh')) {
        const { refreshToken } = JSON.parse(bodyText(request))
        return refreshToken === 'HR1' ? refreshReply('T3', 'R3') : json(200, { code: 1005, msg: 'expired' })
      }
      return request.headers.Authorization === 'Bearer T3' ? json(200, { code: 0, data: 'ok' }) : json(200, { code: 401 })
    }, account)
    await expect(api.get('/user/a')).resolves.toBe('ok')
    expect(sent.filter((r) => r.url.endsWith('/refresh')).length).toBe(2)
  })

  it.each([
    { name: 'no refresh token', refreshToken: '', re401: 'body' },
    { name: 'refresh refused', refreshToken: 'R1', re401: 'body' },
    { name: 'the re-issued request meets HTTP 401', refreshToken: 'R1', re401: 'http', refreshOk: true },
    { name: 'the re-issued request meets code 401', refreshToken: 'R1', re401: 'body', refreshOk: true },
  ])('signs out once the sign-in cannot be saved: $name', async ({ refreshToken, re401, refreshOk }) => {
    const account = fakeAccount('T1', refreshToken)
    const { api, toasts } = setup((request) => {
      if (request.url.endsWith('/user/auth/refresh'))
        return refreshOk ? refreshReply('T2', 'R2') : json(200, { code: 1005, msg: 'no' })
      if (request.headers.Authorization === 'Bearer T2' && re401 === 'http') return json(401, {})
      return json(200, { code: 401 })
    }, account)
    const failures = await Promise.all([1, 2, 3].map(() => api.get('/user/a', { showErrorMessage: false }).catch((e) => e)))
    for (const failure of failures) expect((failure as Error).message).toBe('登录过期，请重新登录')
    await Promise.resolve()
    expect(account.state.logouts).toBe(1)
    expect(toasts).toEqual(['登录过期，请重新登录'])
  })

  it('a 401 for a request sent without a token neither toasts nor signs out again', async () => {
    const account = fakeAccount('', '')
    const { api, toasts } = setup(() => json(200, { code: 401 }), account)
    const failures = await Promise.all([api.get('/user/a'), api.post('/user/b', {})].map((call) => call.catch((e) => e)))
    for (const failure of failures) expect((failure as Error).message).toBe('登录过期，请重新登录')
    expect(account.state.logouts).toBe(0)
    expect(toasts).toEqual([])
  })

  it('a refresh that returns after logout does not bring the account back', async () => {
    const account = fakeAccount()
    let finishRefresh: (reply: TransportReply) => void = () => undefined
    const { api, toasts, sent } = setup((request) => {
      if (request.url.endsWith('/user/auth/refresh')) return new Promise<TransportReply>((r) => (finishRefresh = r))
      return json(200, { code: 401 })
    }, account)
    const call = api.get('/user/a').catch((e: unknown) => e)
    await vi.waitFor(() => expect(sent.some((r) => r.url.endsWith('/user/auth/refresh'))).toBe(true))
    account.hooks.logout()
    const logoutsBefore = account.state.logouts
    finishRefresh(refreshReply('T2', 'R2'))
    expect(((await call) as Error).message).toBe('登录过期，请重新登录')
    expect(account.state.token).toBe('')
    expect(account.state.updates).toEqual([])
    expect(account.state.logouts).toBe(logoutsBefore)
    expect(toasts).toEqual([])
  })

  it.each([
    { name: 'from the API origin', url: `${API}/user/a`, applied: true },
    { name: 'from another origin', url: 'http://update.test/latest.json', applied: false },
  ])('"x-new-token" $name', async ({ url, applied }) => {
    const { api, account } = setup(() => json(200, { code: 0, data: 1 }, { 'x-new-token': 'N1' }, url))
    await api.get(url)
    expect(account.state.token).toBe(applied ? 'N1' : 'T1')
  })

  it('"x-new-token" on a reply that arrives after logout is ignored', async () => {
    const account = fakeAccount()
    let finish: (reply: TransportReply) => void = () => undefined
    const { api } = setup(() => new Promise<TransportReply>((r) => (finish = r)), account)
    const call = api.get('/user/a')
    await new Promise((r) => setTimeout(r, 0))
    account.hooks.logout()
    finish(json(200, { code: 0, data: 1 }, { 'x-new-token': 'N1' }))
    await call
    expect(account.state.token).toBe('')
  })
})

describe('bodies', () => {
  it.each([
    { name: 'object as JSON', body: { a: 'é' }, text: '{"a":"é"}', type: 'application/json' },
    { name: 'text as it is, not JSON-encoded', body: 'plain "text"', text: 'plain "text"', type: 'application/json' },
    { name: 'typed array view: only its own bytes', body: new Uint8Array([1, 2, 3, 4, 5]).subarray(1, 3), bytes: [2, 3] },
    { name: 'URL-encoded parameters', body: new URLSearchParams({ a: '1 2' }), text: 'a=1+2', type: 'application/x-www-form-urlencoded;charset=UTF-8' },
  ])('$name', async ({ body, text, bytes, type }) => {
    const { api, sent } = setup(() => json(200, { code: 0 }))
    await api.post('/user/a', body)
    if (text !== undefined) expect(bodyText(sent[0])).toBe(text)
    if (bytes) expect(Array.from(sent[0].body ?? [])).toEqual(bytes)
    if (type) expect(sent[0].headers['Content-Type']).toBe(type)
  })

  it('uploads one file as a multipart body with its fields, the name cleaned', async () => {
    const { api, sent } = setup(() => json(200, { code: 0, data: { filePath: '/f/a.png' } }))
    const file = new File([new Uint8Array([0, 255, 13, 10])], 'a"b\r\n.png', { type: 'image/png' })
    await expect(api.upload('/user/upload', 'file', file, { uploadSource: 'certification' })).resolves.toEqual({
      filePath: '/f/a.png',
    })
    const type = sent[0].headers['Content-Type']
    const boundary = /^multipart\/form-data; boundary=(----VelkoBoundary[0-9a-f]+)$/.exec(type)?.[1]
    expect(boundary).toBeTruthy()
    const head =
      `--${boundary}\r\nContent-Disposition: form-data; name="uploadSource"\r\n\r\ncertification\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="a_b__.png"\r\nContent-Type: image/png\r\n\r\n`
    const expected = [...utf8Encode(head), 0, 255, 13, 10, ...utf8Encode(`\r\n--${boundary}--\r\n`)]
    expect(Array.from(sent[0].body ?? [])).toEqual(expected)
  })
})

describe('resolveAssetUrl', () => {
  it.each([
    ['', ''],
    [null, ''],
    ['/avatar/a.png', 'http://files.test/avatar/a.png'],
    ['avatar/a.png', 'http://files.test/avatar/a.png'],
    ['https://cdn.test/a.png', 'https://cdn.test/a.png'],
    ['HTTP://cdn.test/a.png', 'HTTP://cdn.test/a.png'],
    ['//cdn.test/a.png', 'https://cdn.test/a.png'],
    ['data:image/png;base64,AA', 'data:image/png;base64,AA'],
    ['DATA:IMAGE/png;base64,AA', 'DATA:IMAGE/png;base64,AA'],
    ['file:///etc/passwd', ''],
    ['velko://localhost/x', ''],
    // Server fields that are not text.
    [42, ''],
    [{ url: 'a.png' }, ''],
    [['a.png'], ''],
    [true, ''],
  ])('%s → %s', (path, expected) => {
    expect(resolveAssetUrl(path)).toBe(expected)
  })
})

describe('a call whose account leaves the window before it ends', () => {
  // The first call is held until A has left and B signed in; every later call answers at once.
  function heldAcrossAccounts(answer: () => TransportReply) {
    let release!: () => void
    const held = new Promise<void>((resolve) => (release = resolve))
    const ctx = setup(async (request) => {
      if (ctx.sent.length > 1) return json(200, { code: 0, data: { auth: request.headers.Authorization } })
      await held
      return answer()
    })
    return { ...ctx, release }
  }

  it.each([
    ['a reply with data', () => json(200, { code: 0, data: { id: 7 } })],
    ["a refusal with the cloud's text", () => json(200, { code: 500, msg: '赛事不存在' })],
    ['an HTTP 500, which a GET would retry', () => json(500, {})],
    ['a lost sign-in, which would renew the token and re-issue the call', () => json(401, {})],
    ['a body code 401', () => json(200, { code: 401, msg: '登录已过期' })],
  ])('%s reaches no caller, shows nothing and sends nothing with the next account\'s token', async (_name, answer) => {
    vi.useFakeTimers()
    const { accountLeft } = await import('./account-boundary')
    const { api, toasts, account, sent, release } = heldAcrossAccounts(answer)
    let settled = false
    api.get('/user/event/list').then(
      () => (settled = true),
      () => (settled = true),
    )
    await vi.advanceTimersByTimeAsync(0)
    accountLeft()
    Object.assign(account.state, { token: 'B1', refreshToken: 'RB' })
    release()
    await vi.advanceTimersByTimeAsync(20000)
    expect(settled).toBe(false)
    expect(toasts).toEqual([])
    expect(sent.map((r) => r.headers.Authorization)).toEqual(['Bearer T1'])
    expect(account.state.logouts).toBe(0)
    // B's own calls go as usual.
    await expect(api.get('/user/event/list')).resolves.toEqual({ auth: 'Bearer B1' })
  })

  it('fails quietly instead when the caller keeps its own boundary and must see the end', async () => {
    const { accountLeft } = await import('./account-boundary')
    const { api, toasts, release } = heldAcrossAccounts(() => json(200, { code: 500, msg: '失败' }))
    const call = api.post('/user/live/end', {}, { settleAfterAccountLeft: true })
    await Promise.resolve()
    accountLeft()
    release()
    const error = await call.catch((e: unknown) => e)
    expect(toldByClient(error)).toBe(true)
    expect(toasts).toEqual([])
  })

  describe('an ending call for the work of an account', () => {
    async function afterSignOut(answer: () => TransportReply) {
      const { accountGeneration, accountLeft } = await import('./account-boundary')
      const ctx = setup((request) => (request.url.includes('/user/profile') ? json(200, { code: 0, data: null }) : answer()))
      await ctx.api.get('/user/profile') // the account's own calls: its token is known
      const ended = accountGeneration()
      // The sign-out clears the token before the line is drawn; the next account signs in.
      ctx.account.state.token = ''
      accountLeft()
      return { ...ctx, ended, signIn: () => Object.assign(ctx.account.state, { token: 'B1', refreshToken: 'RB' }) }
    }

    it.each([
      ['signed out', false],
      ['after the next account signed in', true],
    ])('goes out %s with the token of the account whose work it ends, and settles', async (_name, nextSignedIn) => {
      const { api, sent, ended, signIn } = await afterSignOut(() => json(200, { code: 0, data: { ended: true } }))
      if (nextSignedIn) signIn()
      await expect(api.post('/user/remote/relay/stop', {}, { endsWorkOf: ended, showErrorMessage: false })).resolves.toEqual({ ended: true })
      expect(sent.at(-1)?.headers.Authorization).toBe('Bearer T1')
      // The next account's own calls carry its own token.
      if (nextSignedIn) {
        await api.get('/user/profile')
        expect(sent.at(-1)?.headers.Authorization).toBe('Bearer B1')
      }
    })

    it.each([
      ['an HTTP 401', () => json(401, {})],
      ['a body code 401', () => json(200, { code: 401, msg: '登录已过期' })],
    ])('refused with %s, fails quietly: no renewal, no re-issue with the next token, no sign-out of the next account', async (_name, answer) => {
      const { api, sent, toasts, account, ended, signIn } = await afterSignOut(answer)
      signIn()
      const before = sent.length
      const error = await api.post('/user/remote/relay/stop', {}, { endsWorkOf: ended, showErrorMessage: false }).catch((e: unknown) => e)
      expect(error).toBeInstanceOf(CloudError)
      expect(sent.slice(before).map((r) => [r.url.replace(API, ''), r.headers.Authorization])).toEqual([['/user/remote/relay/stop', 'Bearer T1']])
      expect(toasts).toEqual([])
      expect(account.state).toMatchObject({ token: 'B1', refreshToken: 'RB', logouts: 0 })
    })

    it.each([
      ['an HTTP 502', () => json(502, {}), '服务暂时不可用'],
      ["the cloud's refusal", () => json(200, { code: 500, msg: '本场比赛已结束' }), '本场比赛已结束'],
    ])('failing with %s after its account left, reaches its caller and is told like any other', async (_name, answer, told) => {
      const { api, toasts, ended } = await afterSignOut(answer)
      const error = await api.post('/user/match/record', {}, { endsWorkOf: ended, retry: 0 }).catch((e: unknown) => e)
      expect(error).toBeInstanceOf(CloudError)
      expect(toasts).toHaveLength(1)
      expect(toasts[0]).toContain(told)
    })

    it('of an account this window never sent a call for goes without a token, not with the next one', async () => {
      const { accountGeneration, accountLeft } = await import('./account-boundary')
      const { api, sent, account: hooks } = setup(() => json(200, { code: 0, data: null }))
      const unseen = accountGeneration()
      accountLeft()
      hooks.state.token = 'B1'
      await api.post('/user/remote/relay/stop', {}, { endsWorkOf: unseen - 1, showErrorMessage: false }).catch(() => undefined)
      expect(sent.at(-1)?.headers.Authorization).toBeUndefined()
    })
  })

  it('an upload whose file is still being read goes out for the account it was begun for, or not at all', async () => {
    const { accountLeft } = await import('./account-boundary')
    const { api, sent } = setup(() => json(200, { code: 0, data: null }))
    let settled = false
    api.upload('/user/upload', 'file', new Blob(['x'], { type: 'image/png' })).finally(() => (settled = true))
    accountLeft()
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(sent).toEqual([])
    expect(settled).toBe(false)
  })
})
