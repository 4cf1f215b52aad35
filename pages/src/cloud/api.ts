// The pages' one REST client for the cloud. Each call: headers and token, the query with a fresh "_" stamp
// on every GET attempt, the host's HTTP client as transport, GET retries on no reply or 5xx, one shared
// token refresh per page after a 401, the reply envelope unwrapped, and error toasts at a limited rate.
import { accountGeneration } from './account-boundary'
import { decodeReplyBody, encodeBody, multipartBody, multipartBoundary, type MultipartFile } from './body'
import { getDeviceId } from './device'
import { defaultCloudText, type CloudMessageKey } from './messages'
import { cloudSettings, originOf } from './settings'
import { hostTransport, type CloudTransport } from './transport'

export interface ApiEnvelope<T = unknown> {
  code: number
  message?: string
  msg?: string
  data: T
}

export interface CloudRequestOptions {
  params?: Record<string, unknown>
  headers?: Record<string, string>
  showErrorMessage?: boolean // default true: a failure shows a toast
  rawResponse?: boolean // resolve to the whole reply instead of the unwrapped data
  withToken?: boolean // default true
  retry?: number // retries of a failed GET; default 2
  timeout?: number // milliseconds per attempt; default 15000
  // Default false: a call whose account leaves the window before it ends never settles (no caller updates
  // or shows anything for an account that is gone). True: it fails quietly instead, for work that keeps
  // its own account boundary and must learn that each call ended.
  settleAfterAccountLeft?: boolean
  // The account generation whose work this call carries out or ends (a press on a match, a push or relay
  // that account set going). It goes out with that account's token even when the account leaves the window
  // while the call waits its turn (a start whose reply comes after the sign-out), never with another
  // account's; such a call is then neither renewed nor re-issued, and its reply still reaches the caller,
  // a failure told as any other (a quiet call's quietly).
  endsWorkOf?: number
}

export interface CloudReply<T = unknown> {
  status: number
  url: string
  headers: Record<string, string>
  data: T
}

// How a call failed. The first four leave the caller not knowing whether the cloud did what was asked:
// the request may have been carried out while its reply was lost.
export type CloudFailureKind =
  | 'timeout' // no reply within the time limit
  | 'network' // no reply at all (refused, dropped connection)
  | 'server' // HTTP 5xx
  | 'malformed' // a reply that is not the cloud's JSON
  | 'refused' // the cloud answered no: HTTP 4xx, or a failure code in the envelope
  | 'signed-out' // the sign-in was lost

interface CloudErrorExtra {
  code?: number
  status?: number
  reply?: CloudReply
  told?: boolean
  kind?: CloudFailureKind
  detail?: string
}

// Its message is always a text for the user, in the page's language: the cloud's own words from its
// envelope, or the client's text for a failure without them. What the transport or the runtime said
// stays in `detail`, for logs only.
export class CloudError extends Error {
  code?: number // the envelope's failure code
  status?: number // the HTTP status, when a reply came
  reply?: CloudReply
  // The client has already told the user about this failure (its toast, or the sign-out of a lost
  // sign-in), so a caller adds no text of its own.
  told?: boolean
  kind?: CloudFailureKind
  detail?: string
  constructor(message: string, extra: CloudErrorExtra = {}) {
    super(message)
    this.name = 'CloudError'
    Object.assign(this, extra)
  }
}

/** Whether the client already showed the user a message for this failure; callers then show none. */
export function toldByClient(error: unknown): boolean {
  return error instanceof CloudError && error.told === true
}

/**
 * The text to show the user for a failed call: the client's user text for a cloud failure, else the
 * caller's own. Never a transport's or the runtime's message.
 */
export function userText(error: unknown, fallback: string): string {
  return error instanceof CloudError && error.message ? error.message : fallback
}

/**
 * Whether a failed call may still have been carried out: no reply, a time-out, a server failure or a
 * reply that could not be read. A refusal the cloud answered is known not to have been.
 */
export function outcomeUnknown(error: unknown): boolean {
  if (!(error instanceof CloudError)) return true
  return error.kind === 'timeout' || error.kind === 'network' || error.kind === 'server' || error.kind === 'malformed'
}

// What the client needs from the window's account store; installed by the account module at start.
export interface AccountHooks {
  getToken(): string
  getRefreshToken(): string
  updateTokens(token?: string, refreshToken?: string): void
  logout(): unknown
  syncAccountInfo(): Promise<unknown>
}

export interface CloudApiDeps {
  transport?: CloudTransport
  toast?: (text: string) => void
  translate?: (key: CloudMessageKey) => string
  now?: () => number
}

interface PipelineRequest extends CloudRequestOptions {
  method: string
  path: string
  data?: unknown
  __refreshed?: boolean // already re-issued after a refresh
  __skipRefresh?: boolean // never refresh for this request
  __retryCount?: number
  __sentToken?: string // the token the latest attempt carried
  __account?: number // the account generation the call was begun in
}

// A call begun for an account that has since left the window: it is not sent again, and no caller gets
// its reply.
class AccountLeft extends Error {}

const DEFAULT_TIMEOUT_MS = 15000
const DEFAULT_ACCEPT = 'application/json, text/plain, */*'
const RETRY_DELAY_MS = 1000
const TOAST_INTERVAL_MS = 2000
const REFRESH_PATH = '/user/auth/refresh'

const noHooks: AccountHooks = {
  getToken: () => '',
  getRefreshToken: () => '',
  updateTokens: () => undefined,
  logout: () => undefined,
  syncAccountInfo: async () => undefined,
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function detailOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error)
}

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms))
}

export function buildUrl(path: string, apiOrigin: string, params?: Record<string, unknown>): string {
  let url = /^https?:\/\//i.test(path) ? path : `${apiOrigin.replace(/\/+$/, '')}/${path.replace(/^\/+/, '')}`
  if (params) {
    const pairs: string[] = []
    for (const [name, value] of Object.entries(params)) {
      if (value === null || value === undefined) continue
      pairs.push(new URLSearchParams([[name, String(value)]]).toString())
    }
    if (pairs.length) url += (url.includes('?') ? '&' : '?') + pairs.join('&')
  }
  return url
}

function lazyErrorToast(text: string): void {
  // The component kit loads only when a toast is actually shown, so the start bundle stays small.
  import('@/shell/toast')
    .then(({ toast }) => toast.error(text))
    .catch(() => undefined)
}

export function createCloudApi(deps: CloudApiDeps = {}) {
  const transport = deps.transport ?? hostTransport
  const toast = deps.toast ?? lazyErrorToast
  const now = deps.now ?? (() => Date.now())
  const generation = accountGeneration
  let translate = deps.translate ?? defaultCloudText
  let hooks: AccountHooks = noHooks
  let recovery: Promise<string | null> | null = null
  let lastToastAt = -Infinity
  // Ids key requests in the host per window; a reloaded page must not reuse one still under way there.
  let nextRequestId = Math.floor(Math.random() * 1e9) + 1
  // Which token each reply's request carried: a reply may come from a re-issued copy of the request.
  const sentTokens = new WeakMap<CloudReply, string>()

  // One exchange through the host's HTTP client: the exact body bytes, the reply decoded, a time limit.
  async function exchange(method: string, url: string, given: Record<string, unknown>, data: unknown, timeout: number): Promise<CloudReply> {
    const headers: Record<string, string> = {}
    // The cloud has always been sent this Accept; a caller's own Accept replaces it.
    if (!Object.keys(given).some((name) => name.toLowerCase() === 'accept')) headers.Accept = DEFAULT_ACCEPT
    for (const [name, value] of Object.entries(given)) {
      if (value === undefined || value === null || value === false) continue
      headers[name] = Array.isArray(value) ? value.join(', ') : String(value)
    }
    const encoded = await encodeBody(data)
    if (encoded.contentType) {
      for (const name of Object.keys(headers)) if (name.toLowerCase() === 'content-type') delete headers[name]
      headers['Content-Type'] = encoded.contentType
    }
    const id = nextRequestId++
    const reply = await new Promise<{ status: number; url: string; headers: Record<string, string>; body: Uint8Array }>(
      (resolve, reject) => {
        let settled = false
        const timer = setTimeout(() => {
          settled = true
          transport.cancel(id)
          reject(new CloudError(translate('common.timeout'), { kind: 'timeout', detail: `no reply within ${timeout} ms` }))
        }, timeout)
        transport.send({ id, method, url, headers, body: encoded.bytes }).then(
          (value) => {
            if (settled) return
            settled = true
            clearTimeout(timer)
            resolve(value)
          },
          (error) => {
            if (settled) return
            settled = true
            clearTimeout(timer)
            reject(new CloudError(translate('common.networkError'), { kind: 'network', detail: detailOf(error) }))
          },
        )
      },
    )
    const answer: CloudReply = { status: reply.status, url: reply.url || url, headers: reply.headers, data: decodeReplyBody(reply.body) }
    if (reply.status >= 200 && reply.status < 300) return answer
    throw statusFailure(answer)
  }

  // A reply outside 2xx. A 5xx says nothing of what was done (a gateway's page, or a server that failed
  // half way), so its body is not shown; a 4xx refusal may carry the cloud's own words in its envelope.
  function statusFailure(reply: CloudReply): CloudError {
    const extra = { status: reply.status, reply, detail: `HTTP ${reply.status}` }
    if (reply.status >= 500) return new CloudError(translate('common.serverError'), { ...extra, kind: 'server' })
    const body = reply.data
    const said = isRecord(body) ? body.message || body.msg : undefined
    const text = typeof said === 'string' && said.trim() ? said : translate('common.failed')
    return new CloudError(text, { ...extra, kind: 'refused' })
  }

  function toastApiError(text: string): void {
    const at = now()
    if (at - lastToastAt < TOAST_INTERVAL_MS) return
    lastToastAt = at
    toast(text)
  }

  function isApiUrl(url: string): boolean {
    const api = originOf(cloudSettings().apiOrigin)
    return api !== '' && originOf(url) === api
  }

  const accountGone = (req: PipelineRequest) => req.__account !== undefined && req.__account !== generation()
  // An ending call for an account that has left since: it carries that account's last token or none.
  const endsLeftAccount = (req: PipelineRequest) => req.endsWorkOf !== undefined && req.endsWorkOf !== generation()

  // The last token each recent account held in this window, for its ending calls once it has left. Only the
  // current account and the one before it are kept: an ending call is over within the sign-out's limits.
  const lastTokens = new Map<number, string>()
  function tokenFor(req: PipelineRequest): string {
    if (endsLeftAccount(req)) return lastTokens.get(req.endsWorkOf as number) ?? ''
    const token = hooks.getToken()
    const now = generation()
    if (token) lastTokens.set(now, token)
    for (const kept of lastTokens.keys()) if (kept < now - 1) lastTokens.delete(kept)
    return token
  }

  // One attempt: headers are built afresh, so a re-issue carries the current token and a new stamp. A retry
  // or re-issue never goes out for an account that has left: it would carry the next account's token.
  async function attempt(req: PipelineRequest): Promise<CloudReply> {
    if (accountGone(req)) throw new AccountLeft()
    const method = req.method.toUpperCase()
    const params = method === 'GET' ? { ...req.params, _: now() } : req.params
    const url = buildUrl(req.path, cloudSettings().apiOrigin, params)
    const headers: Record<string, string> = {
      'Content-Type': 'application/json',
      Origin: cloudSettings().apiOrigin,
      'X-Platform': 'pc',
      ...req.headers,
    }
    req.__sentToken = ''
    // The token and the device id go to our own API only, never to another origin a caller names.
    if (isApiUrl(url)) {
      headers['X-Device-Id'] = getDeviceId()
      const token = tokenFor(req)
      if (token && req.withToken !== false) {
        headers.Authorization = `Bearer ${token}`
        req.__sentToken = token
      }
    }
    let reply: CloudReply
    try {
      reply = await exchange(method, url, headers, req.data, req.timeout ?? DEFAULT_TIMEOUT_MS)
    } catch (error) {
      // A body that cannot be encoded fails like a request that got no reply.
      if (error instanceof CloudError) throw error
      throw new CloudError(translate('common.networkError'), { kind: 'network', detail: detailOf(error) })
    }
    sentTokens.set(reply, req.__sentToken)
    return reply
  }

  async function sendWithRetries(req: PipelineRequest): Promise<CloudReply> {
    const retries = req.method.toUpperCase() === 'GET' ? req.retry ?? 2 : 0
    for (;;) {
      try {
        return await attempt(req)
      } catch (error) {
        const status = error instanceof CloudError ? error.status : undefined
        const retriable = status === undefined || status >= 500
        const count = req.__retryCount ?? 0
        if (!retriable || count >= retries || accountGone(req)) throw error
        req.__retryCount = count + 1
        await delay(RETRY_DELAY_MS)
      }
    }
  }

  // The sign-in is lost. Only a request that carried the token the window still holds may sign it out: a
  // late reply for a token already given up (after logout, or a new sign-in) fails quietly.
  function signOut(sentToken: string): CloudError {
    const text = translate('common.loginExpired')
    // A request sent without a token (signed out already) has no sign-in to lose.
    if (sentToken !== '' && hooks.getToken() === sentToken) {
      try {
        Promise.resolve(hooks.logout()).catch(() => undefined)
      } catch {
        // The sign-out is best effort; the call fails either way.
      }
      toastApiError(text)
    }
    // Either way the user learns of it once: this toast, or the sign-in page a sign-out already showed.
    return new CloudError(text, { code: 401, told: true, kind: 'signed-out' })
  }

  function acceptNewToken(reply: CloudReply, req: PipelineRequest): void {
    const renewed = reply.headers['x-new-token']
    if (!renewed || !isApiUrl(reply.url)) return
    const current = hooks.getToken()
    if (current && current === req.__sentToken) hooks.updateTokens(renewed)
  }

  async function run(req: PipelineRequest): Promise<CloudReply> {
    let reply: CloudReply
    try {
      reply = await sendWithRetries(req)
    } catch (error) {
      if (!(error instanceof CloudError) || error.status !== 401 || req.__skipRefresh || endsLeftAccount(req)) throw error
      if (req.__refreshed) throw signOut(req.__sentToken ?? '')
      return recover(req)
    }
    acceptNewToken(reply, req)
    if (isRecord(reply.data) && Number(reply.data.code) === 401 && !req.__refreshed && !req.__skipRefresh && !endsLeftAccount(req))
      return recover(req)
    return reply
  }

  async function recover(req: PipelineRequest): Promise<CloudReply> {
    const again = await recoverFromUnauthorized(req)
    if (again) return again
    throw signOut(req.__sentToken ?? '')
  }

  async function recoverFromUnauthorized(req: PipelineRequest): Promise<CloudReply | null> {
    if (!hooks.getRefreshToken()) return null
    const current = hooks.getToken()
    // Sent before the token was renewed: the renewal already happened, only the request needs repeating.
    if (current && current !== req.__sentToken && req.withToken !== false) return reissue(req)
    if (!recovery) {
      recovery = renewTokens().finally(() => {
        recovery = null
      })
    }
    const token = await recovery
    return token ? reissue(req) : null
  }

  function reissue(req: PipelineRequest): Promise<CloudReply> {
    return run({ ...req, __refreshed: true, __retryCount: 0, __sentToken: undefined })
  }

  async function renewTokens(): Promise<string | null> {
    let token = await refreshAccessToken()
    if (token) return token
    // Another window may hold a newer pair in the host's store.
    await hooks.syncAccountInfo().catch(() => undefined)
    if (hooks.getRefreshToken()) token = await refreshAccessToken()
    return token
  }

  async function refreshAccessToken(): Promise<string | null> {
    const refreshToken = hooks.getRefreshToken()
    if (!refreshToken) return null
    const heldToken = hooks.getToken()
    try {
      const reply = await request<CloudReply>({
        method: 'POST',
        path: REFRESH_PATH,
        data: { refreshToken },
        withToken: false,
        showErrorMessage: false,
        retry: 0,
        rawResponse: true,
        settleAfterAccountLeft: true,
        __skipRefresh: true,
      })
      const body = reply.data
      if (!isRecord(body) || body.code !== 0 || !isRecord(body.data) || !body.data.token) return null
      // Signed out or replaced while the refresh ran: its tokens must not bring the old account back.
      if (hooks.getToken() !== heldToken) return hooks.getToken() || null
      const token = String(body.data.token)
      hooks.updateTokens(token, body.data.refreshToken ? String(body.data.refreshToken) : undefined)
      return token
    } catch {
      return null
    }
  }

  function unwrap(reply: CloudReply, req: PipelineRequest): unknown {
    const body = reply.data
    if (!isRecord(body)) {
      const text = translate('common.networkError')
      const told = req.showErrorMessage !== false
      if (told) toastApiError(text)
      throw new CloudError(text, { status: reply.status, reply, told, kind: 'malformed' })
    }
    if (body.code === undefined || body.code === null) return body
    const code = Number(body.code)
    if (code === 0) return body.data
    if (code === 401) throw signOut(sentTokens.get(reply) ?? '')
    const text = String(body.message || body.msg || translate('common.failed'))
    const told = req.showErrorMessage !== false
    if (told) toastApiError(text)
    throw new CloudError(text, { code, status: reply.status, reply, told, kind: 'refused' })
  }

  // No reply (a network failure, a time-out) or an HTTP error status, once the retries are spent: a call
  // that is not quiet says so, or the user's action would fail without a word.
  function reportTransportFailure(error: unknown, req: PipelineRequest): unknown {
    const failure =
      error instanceof CloudError ? error : new CloudError(translate('common.networkError'), { kind: 'network', detail: detailOf(error) })
    if (req.showErrorMessage === false || failure.told) return failure
    toastApiError(failure.message)
    failure.told = true
    return failure
  }

  // A reply (or failure) that comes back after the call's account left the window is neither shown nor
  // unwrapped: the call ends in AccountLeft.
  async function deliver<T>(req: PipelineRequest): Promise<T> {
    let reply: CloudReply
    try {
      reply = await run(req)
    } catch (error) {
      if (accountGone(req)) throw new AccountLeft()
      throw reportTransportFailure(error, req)
    }
    if (accountGone(req)) throw new AccountLeft()
    return (req.rawResponse ? reply : unwrap(reply, req)) as T
  }

  // A call whose account left before it ended never settles: whatever waits on it (a store's update, a
  // toast, a dialog) belongs to an account that is gone, and each area's state is reset when the account
  // leaves, so nothing of the next account waits on it. Work that must see its end fails quietly instead.
  function request<T>(input: PipelineRequest): Promise<T> {
    // An ending call belongs to the account it names, not to the one signed in when it was made.
    const account = input.endsWorkOf === undefined ? generation() : undefined
    const req: PipelineRequest = { showErrorMessage: true, __account: account, ...input }
    return deliver<T>(req).catch((error: unknown) => {
      if (!(error instanceof AccountLeft)) throw error
      if (req.settleAfterAccountLeft) throw new CloudError(translate('common.failed'), { told: true, detail: 'account left' })
      return new Promise<T>(() => undefined)
    })
  }

  return {
    get<T = unknown>(path: string, options: CloudRequestOptions = {}): Promise<T> {
      return request<T>({ ...options, method: 'GET', path })
    },
    delete<T = unknown>(path: string, options: CloudRequestOptions = {}): Promise<T> {
      return request<T>({ ...options, method: 'DELETE', path })
    },
    post<T = unknown>(path: string, body?: unknown, options: CloudRequestOptions = {}): Promise<T> {
      return request<T>({ ...options, method: 'POST', path, data: body })
    },
    put<T = unknown>(path: string, body?: unknown, options: CloudRequestOptions = {}): Promise<T> {
      return request<T>({ ...options, method: 'PUT', path, data: body })
    },
    patch<T = unknown>(path: string, body?: unknown, options: CloudRequestOptions = {}): Promise<T> {
      return request<T>({ ...options, method: 'PATCH', path, data: body })
    },
    // A multipart POST of one file with optional text fields; never retried.
    async upload<T = unknown>(
      path: string,
      fieldName: string,
      file: MultipartFile,
      fields: Record<string, string | number> = {},
      options: CloudRequestOptions = {},
    ): Promise<T> {
      // The file is read before the call goes out: it goes for the account it was begun for.
      const account = generation()
      const boundary = multipartBoundary(now())
      const body = await multipartBody(boundary, fieldName, file, fields)
      return request<T>({
        ...options,
        method: 'POST',
        path,
        data: body,
        headers: { ...options.headers, 'Content-Type': `multipart/form-data; boundary=${boundary}` },
        __account: account,
      })
    },
    installHooks(next: AccountHooks): void {
      hooks = next
    },
    setTranslator(next: (key: CloudMessageKey) => string): void {
      translate = next
    },
    toastApiError,
  }
}

export type CloudApi = ReturnType<typeof createCloudApi>

export const cloudApi: CloudApi = createCloudApi()

export { getDeviceId } from './device'

// An address the pages may put in an image or link: our storage for cloud paths, http(s) and inline images
// as they are; "//host/a.png" would resolve against our own scheme, so it becomes https.
// Server fields arrive as they are: anything but text (a number, an object) gives no address.
export function resolveAssetUrl(path: unknown, base: string = cloudSettings().storageOrigin): string {
  if (typeof path !== 'string' || !path) return ''
  if (/^https?:\/\//i.test(path)) return path
  if (path.startsWith('//')) return `https:${path}`
  if (/^data:image\//i.test(path)) return path
  if (/^[a-z][a-z0-9+.-]*:\/\//i.test(path)) return ''
  return `${base.replace(/\/+$/, '')}${path.startsWith('/') ? '' : '/'}${path}`
}
