// In-memory stand-ins for everything the live director reaches, for its tests. Never imported by the app.
import type {
  AlertRequest,
  CloudSocketLike,
  CloudSocketOptions,
  ConfirmRequest,
  ImageFetchReply,
  LiveDeps,
  PlazaCameraGroupRow,
  RemoteCameraRow,
  RestOptions,
} from './deps'
import gamesMessages from '@/matches/messages'
import { liveMessages } from './messages'
import { isRecord, type JsonRecord } from './types'

export interface RestCall {
  method: string
  path: string
  body?: unknown
  options?: RestOptions
  /** Sent while nobody was signed in, so without a token. */
  tokenless?: boolean
}

export type RestRoute = (body: unknown, call: RestCall) => unknown

export class FakeFailure extends Error {
  constructor(
    public code: number,
    message: string,
    /** The client already told the user (as the real one does of a lost sign-in). */
    public told = false,
  ) {
    super(message)
  }
}

export interface FakeWorld {
  deps: LiveDeps
  invoked: Array<{ command: string; args?: Record<string, unknown> }>
  /** The actions sent with `director_send_cmd`, in order, and the command number each got. */
  actions: JsonRecord[]
  numbers: number[]
  /** Commands whose `director_send_cmd` fails. */
  failSends: Set<string>
  /** When true, `director_send_cmd` answers wait for `releaseAnswers`, so a result can come first. */
  holdAnswers: boolean
  releaseAnswers(): Promise<void>
  /** The command number of the latest action with this `cmd`. */
  numberOf(cmd: string): number
  /** The console's result of one command, as the bridge hands it over. */
  result(id: number, ok: boolean, data?: JsonRecord, error?: string): void
  remoteCameras: RemoteCameraRow[]
  plazaGroups: PlazaCameraGroupRow[]
  /** Whether the camera store has ever had an answer for each list (its reads so far may all have failed). */
  remoteKnown: boolean
  plazaKnown: boolean
  cameraRefreshes: string[]
  restCalls: RestCall[]
  routes: Map<string, RestRoute>
  toasts: Array<{ theme: string; text: string; durationMs?: number }>
  confirms: ConfirmRequest[]
  alerts: AlertRequest[]
  navigations: string[]
  sockets: Array<{ onMessage: (type: string, data: JsonRecord) => void; options: CloudSocketOptions; sent: unknown[]; connected: boolean }>
  sourceCalls: string[]
  relays: Array<[string, unknown]>
  images: Map<string, ImageFetchReply>
  imageFetches: string[]
  storage: Map<string, string>
  /** When true, `director_start` is followed by the console's hello. */
  helloOnStart: boolean
  signedIn: boolean
  /** The window's account generation: it moves on at each sign-out. */
  accountGeneration: number
  /** Signs the window out: the account's sign-out listeners run. */
  signOut(): void
  /** Signs out as the account store does: the work registered to run first, awaited, then `signOut`. */
  signOutInOrder(): Promise<void>
  fire(event: string, payload?: unknown): void
  listenerCount(event: string): number
  cmds(): string[]
}

// The director's own texts, and those of the match rules it shares with the statistics window.
const textGroups: Record<string, unknown> = { live: liveMessages['zh-cn'], games: gamesMessages['zh-cn'] }

function lookup(path: string, values?: Record<string, unknown>): string {
  let node: unknown = textGroups[path.split('.')[0]]
  for (const part of path.split('.').slice(1)) node = isRecord(node) ? node[part] : undefined
  if (typeof node !== 'string') return path
  return node.replace(/\{(\w+)\}/g, (whole, name: string) => (values && name in values ? String(values[name]) : whole))
}

export function liveScenesReply(): JsonRecord {
  return {
    room_id: 77,
    output_scene_id: 2,
    editing_scene_id: 1,
    certified: true,
    match_id: 0,
    scenes: [
      {
        id: 1,
        name: '开场',
        materials: [
          { id: '11', scene_id: '1', name: '比分条', type: 'score_bar', content: '{"tag":"Rect","x":1}', z_index: 2 },
          { id: 12, scene_id: 1, name: '', type: 'diy', content: 'not json', z_index: 1 },
        ],
      },
      { id: '2', name: '比赛', materials: [] },
    ],
  }
}

export function createFakeWorld(): FakeWorld {
  const listeners = new Map<string, Set<(payload: unknown) => void>>()
  const signOutListeners: Array<() => void> = []
  const beforeSignOut: Array<() => Promise<void>> = []
  const world: FakeWorld = {
    invoked: [],
    actions: [],
    numbers: [],
    failSends: new Set(),
    holdAnswers: false,
    async releaseAnswers() {
      const waiting = held.splice(0)
      for (const release of waiting) release()
      await settle()
    },
    numberOf(cmd) {
      for (let i = world.actions.length - 1; i >= 0; i--) if (world.actions[i].cmd === cmd) return world.numbers[i]
      throw new Error(`no ${cmd} was sent`)
    },
    result(id, ok, data, error) {
      world.fire('director:cmd-result', { type: 'result', id, ok, data: data ?? null, error: error ?? null })
    },
    remoteCameras: [],
    plazaGroups: [],
    remoteKnown: true,
    plazaKnown: true,
    cameraRefreshes: [],
    restCalls: [],
    routes: new Map(),
    toasts: [],
    confirms: [],
    alerts: [],
    navigations: [],
    sockets: [],
    sourceCalls: [],
    relays: [],
    images: new Map(),
    imageFetches: [],
    storage: new Map(),
    helloOnStart: true,
    signedIn: true,
    accountGeneration: 0,
    signOut() {
      world.signedIn = false
      world.accountGeneration += 1
      for (const listener of signOutListeners) listener()
    },
    async signOutInOrder() {
      await Promise.all(beforeSignOut.map((work) => work()))
      world.signOut()
    },
    fire(event, payload = null) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload)
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    cmds: () => world.actions.map((action) => String(action.cmd)),
    deps: undefined as unknown as LiveDeps,
  }

  let commandNumber = 0
  const held: Array<() => void> = []
  async function rest(method: string, path: string, body?: unknown, options?: RestOptions): Promise<never> {
    // As the cloud client does: an ending call for an account that has left carries that account's token.
    const endsLeftAccount = options?.forAccount !== undefined && options.forAccount < world.accountGeneration
    const call: RestCall = { method, path, body, options, ...(world.signedIn || endsLeftAccount ? {} : { tokenless: true }) }
    world.restCalls.push(call)
    // As the real client: with the account gone the call carries no token, and the cloud refuses it as a
    // lost sign-in, which the client does not tell again.
    if (call.tokenless) throw new FakeFailure(401, '登录已过期', true)
    const route = world.routes.get(`${method} ${path.split('?')[0]}`)
    if (!route) throw new FakeFailure(404, `no route ${method} ${path}`)
    return (await route(body, call)) as never
  }

  world.routes.set('POST /user/creator/checkliveauth', () => ({ seat_id: 'seat-1', heartbeat_interval: 0 }))
  world.routes.set('POST /user/creator/liverelease', () => null)
  world.routes.set('POST /user/creator/liveheartbeat', () => ({ alive: true }))
  world.routes.set('POST /user/creator/forcetoexitview', () => null)
  world.routes.set('GET /user/creator/init', () => ({ anchor: { id: 5 } }))
  world.routes.set('GET /user/live/init', () => liveScenesReply())
  world.routes.set('GET /user/live/remote/camera/permission', () => ({ allowed: true }))

  world.deps = {
    host: {
      async invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
        world.invoked.push({ command, args })
        if (command === 'director_send_cmd') {
          const action = args?.action as JsonRecord
          if (world.failSends.has(String(action.cmd))) throw new Error(`send of ${String(action.cmd)} failed`)
          const number = ++commandNumber
          world.actions.push(action)
          world.numbers.push(number)
          if (world.holdAnswers) await new Promise<void>((resolve) => held.push(resolve))
          return number as T
        }
        if (command === 'director_start' && world.helloOnStart) {
          queueMicrotask(() => world.fire('director:connected', { client: 'velko-studio', version: null }))
        }
        return null as T
      },
      async listen(event, handler) {
        const set = listeners.get(event) ?? new Set()
        set.add(handler)
        listeners.set(event, set)
        return () => set.delete(handler)
      },
      async emitToAll(event, payload) {
        world.relays.push([event, payload])
      },
    },
    rest: {
      get: (path, options) => rest('GET', path, undefined, options),
      post: (path, body, options) => rest('POST', path, body, options),
      put: (path, body, options) => rest('PUT', path, body, options),
      delete: (path, options) => rest('DELETE', path, undefined, options),
      upload: (path, file) => rest('UPLOAD', path, file),
      toldUser: (error) => error instanceof FakeFailure && error.told,
    },
    ui: {
      toast: (theme, text, durationMs) => world.toasts.push({ theme, text, durationMs }),
      confirmDanger: (request) => world.confirms.push(request),
      alert: (request) => world.alerts.push(request),
      navigate: (path) => world.navigations.push(path),
      t: lookup,
    },
    account: {
      signedIn: () => world.signedIn,
      generation: () => world.accountGeneration,
      user: () => (world.signedIn ? { id: 9, avatar: 'avatars/9.png' } : null),
      onSignOut: (listener) => void signOutListeners.push(listener),
      beforeSignOut: (work) => void beforeSignOut.push(work),
    },
    converters: {
      sceneMaterialToDoc(material) {
        const node = typeof material.content === 'string' ? JSON.parse(material.content) : material.content
        if (!isRecord(node)) throw new Error('not a node')
        return { name: material.name, elements: [node] }
      },
      docToSceneContent(doc) {
        const elements = Array.isArray(doc.elements) ? doc.elements : []
        return { tag: 'Group', fromDoc: true, ...(isRecord(elements[0]) ? elements[0] : {}) }
      },
      directorElementToCanvas: (element, kind) => ({ tag: kind, ...element }),
      patchSceneContent(content, element) {
        const node = typeof content === 'string' ? JSON.parse(content) : content
        return JSON.stringify({ ...node, ...element })
      },
    },
    match: {
      getStoredMatchId: () => Number(world.storage.get('live.currentMatchId') ?? 0),
      forgetStoredMatch: () => void world.storage.delete('live.currentMatchId'),
      announceCurrentMatch: (id) => void world.relays.push(['match:current-changed', { matchId: id }]),
      notifyMatchDataChanged: (change) => void world.relays.push(['match:data-changed', change]),
      relayDirectorMatchMessage: (type, data) => void world.relays.push(['director:match-message', { type, data }]),
      getMatchView: (id) => rest('MATCH', `view/${id}`),
      listMatchRecords: (id) => rest('MATCH', `records/${id}`),
      postMatchRecord: (body) => rest('MATCH', 'post', body),
      deleteMatchRecord: (request) => rest('MATCH', `delete/${request.rid}`),
      periodLabel: (code) => ({ 'Q-1': '第一节', 'Q-2': '第二节' } as Record<string, string>)[code] ?? '',
      parseTeamColor(text) {
        try {
          const parsed = typeof text === 'string' && text ? JSON.parse(text) : {}
          return isRecord(parsed) ? (parsed as Record<string, { color: string; text_color: string }>) : {}
        } catch {
          return {}
        }
      },
    },
    createSocket(onMessage, options) {
      const entry = { onMessage, options, sent: [] as unknown[], connected: false }
      world.sockets.push(entry)
      const socket: CloudSocketLike = {
        connect: () => {
          entry.connected = true
        },
        disconnect: () => {
          entry.connected = false
        },
        send: (message) => entry.sent.push(message),
        status: () => (entry.connected ? 'connected' : 'disconnected'),
      }
      return socket
    },
    sources: () => ({
      sendHostList: async () => void world.sourceCalls.push('hosts'),
      reconcileLiveStreams: async () => void world.sourceCalls.push('live-streams'),
      reconcilePlazaRelays: async () => void world.sourceCalls.push('plaza-relays'),
      stopAll: async () => void world.sourceCalls.push('stop-all'),
      onSourceSignal: () => void world.sourceCalls.push('signal'),
      handleConsoleEvent: () => false,
      handleRoomMessage: () => false,
      handleCommandResult: () => undefined,
    }),
    cameras: {
      refreshRemoteCameras: async () => void world.cameraRefreshes.push('remote'),
      remoteCameras: () => world.remoteCameras,
      refreshPlazaCameras: async () => void world.cameraRefreshes.push('plaza'),
      plazaGroups: () => world.plazaGroups,
      remoteKnown: () => world.remoteKnown,
      plazaKnown: () => world.plazaKnown,
    },
    async fetchImage(url) {
      world.imageFetches.push(url)
      const reply = world.images.get(url)
      if (!reply) return { ok: false, base64: '', byteLength: 0 }
      return reply
    },
    storage: {
      getItem: (key) => world.storage.get(key) ?? null,
      setItem: (key, value) => void world.storage.set(key, value),
      removeItem: (key) => void world.storage.delete(key),
    },
    settings: {
      fileOrigin: 'http://files.test',
      connectWaitMs: 15000,
      exitWaitMs: 5000,
      endingRequestMs: 5000,
      resyncDelayMs: 200,
      imageMaxBytes: 1024 * 1024,
      imageCacheBytes: 8 * 1024 * 1024,
    },
    locale: () => 'zh-cn',
  }
  return world
}

/** Lets every pending promise chain run to its end. */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve()
}
