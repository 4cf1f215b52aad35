// Everything the live director needs from outside itself. The page wires the real bridge, cloud client,
// converters and match module in; tests hand in fakes, so the director's rules run without Vue or a host.
import type { BroadcastState } from './state'
import type { DirectorAction, JsonRecord, LiveScene, MaterialDoc, SceneMaterial } from './types'

export type Unlisten = () => void

export interface LiveHost {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>
  /** Resolves once the listener is in place. */
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>
  /** Relays a page event to every window, this one included; a failed relay is ignored. */
  emitToAll(event: string, payload: unknown): Promise<void>
}

export interface RestOptions {
  /** Quiet calls show no error toast of the REST client's own. */
  quiet?: boolean
  params?: Record<string, unknown>
  /** How long the call waits for its reply; the client's own time-out otherwise. */
  timeoutMs?: number
  /**
   * The account (`LiveAccount.generation`) whose work the call ends: it goes with that account's token even
   * once the account has left, and never with the next account's.
   */
  forAccount?: number
}

/**
 * The cloud REST client: each call resolves to the envelope's `data`; a rejection carries `code` and
 * `message`, and the client may already have told the user of it (its own toast, or the sign-in page of a
 * lost sign-in): `toldUser` says so, and the caller then adds no text of its own.
 */
export interface LiveRest {
  get<T = unknown>(path: string, options?: RestOptions): Promise<T>
  post<T = unknown>(path: string, body?: unknown, options?: RestOptions): Promise<T>
  put<T = unknown>(path: string, body?: unknown, options?: RestOptions): Promise<T>
  delete<T = unknown>(path: string, options?: RestOptions): Promise<T>
  upload<T = unknown>(path: string, file: File): Promise<T>
  toldUser(error: unknown): boolean
}

/**
 * A call that ends what the broadcast holds in the cloud (a relay, a push, a pull, the seat): quiet, since
 * it may run while its account is leaving, bounded by the sign-out's request time-out, and sent for the
 * broadcast's account, whose token it carries even when its start's reply came after the sign-out.
 */
export const endingCall = (settings: LiveSettings, state: Pick<BroadcastState, 'account'>): RestOptions => ({
  quiet: true,
  timeoutMs: settings.endingRequestMs,
  ...(state.account !== undefined ? { forAccount: state.account } : {}),
})

export interface ConfirmRequest {
  title: string
  body: string
  confirmText: string
  cancelText: string
  /** The dialog closes once this settles, whether it succeeded or not. */
  onConfirm: () => Promise<void>
}

export interface AlertRequest {
  title: string
  body: string
  confirmText: string
}

export interface LiveUi {
  toast(theme: 'success' | 'warning' | 'error', text: string, durationMs?: number): void
  confirmDanger(request: ConfirmRequest): void
  alert(request: AlertRequest): void
  navigate(path: string): void
  /** A catalogue text by key; `values` fill its "{name}" placeholders. */
  t(key: string, values?: Record<string, unknown>): string
}

export interface LiveUser {
  id: number
  avatar?: string
  [key: string]: unknown
}

export interface LiveAccount {
  signedIn(): boolean
  user(): LiveUser | null
  /** Which account this window is on: it changes each time the signed-in account leaves. */
  generation(): number
  /** Calls the listener at every sign-out of this window, once the account is cleared. */
  onSignOut?(listener: () => void): void
  /**
   * Runs the work at every sign-out of this window while the account still holds its token; the sign-out
   * waits for it (within a time limit of its own) before it clears the account.
   */
  beforeSignOut?(work: () => Promise<void>): void
}

/** The material document converters; each throws when its input cannot be converted. */
export interface LiveConverters {
  sceneMaterialToDoc(material: SceneMaterial): MaterialDoc
  docToSceneContent(doc: MaterialDoc): JsonRecord
  directorElementToCanvas(element: JsonRecord, kind: string): JsonRecord
  /** The merged content as JSON text, or null when nothing could be merged. */
  patchSceneContent(content: unknown, element: JsonRecord): string | null
}

/** The match module's calls and relays that the live director uses. */
export interface LiveMatchModule {
  getStoredMatchId(): number
  /** Forgets the signed-in account's stored match. */
  forgetStoredMatch(): void
  announceCurrentMatch(id: number): Promise<void> | void
  notifyMatchDataChanged(change: JsonRecord): Promise<void> | void
  relayDirectorMatchMessage(type: string, data: unknown): Promise<void> | void
  getMatchView(id: number): Promise<JsonRecord>
  listMatchRecords(id: number): Promise<JsonRecord[]>
  postMatchRecord(body: JsonRecord): Promise<unknown>
  deleteMatchRecord(request: { rid: number }): Promise<unknown>
  periodLabel(code: string): string
  parseTeamColor(text: unknown): Record<string, { color: string; text_color: string }>
}

export interface CloudSocketLike {
  connect(): void
  disconnect(): void
  send(message: unknown): void
  status(): 'disconnected' | 'connecting' | 'connected' | 'error'
}

export interface CloudSocketOptions {
  onWebRtcSignal?: (data: JsonRecord) => void
  onConnected?: () => void
}

export type CloudSocketFactory = (
  onMessage: (type: string, data: JsonRecord) => void,
  options: CloudSocketOptions,
) => CloudSocketLike

/**
 * The broadcast's sources and outputs (camera sources, relays, pushes and their signalling) live in a
 * module of their own; these are the places the live director hands over to it.
 */
export interface LiveSources {
  /** Sends the console the list of remote hosts at start; not awaited. */
  sendHostList(): Promise<void>
  reconcileLiveStreams(scenes: LiveScene[]): Promise<void>
  reconcilePlazaRelays(scenes: LiveScene[]): Promise<void>
  /** Stops every plaza relay and live-stream source when the console has gone. */
  stopAll(): Promise<void>
  /** Signalling for the console's camera sources from the cloud socket. */
  onSourceSignal(data: JsonRecord): void
  /** True when the console event was one of the sources' own. */
  handleConsoleEvent(name: string, data: JsonRecord): boolean
  /** True when the room message was one of the sources' own. */
  handleRoomMessage(type: string, data: JsonRecord): boolean
  handleCommandResult(payload: unknown): void
}

/** What the sources module reaches of the broadcast: built once the context exists. */
export interface SourcesHost {
  deps: LiveDeps
  state: BroadcastState
  send(action: DirectorAction): Promise<unknown>
}

export type LiveSourcesFactory = (host: SourcesHost) => LiveSources

/** A remote camera as the camera-position store lists it. */
export interface RemoteCameraRow {
  id?: unknown
  user_id?: unknown
  name?: unknown
  user?: { nickname?: unknown } | null
  [key: string]: unknown
}

export interface PlazaCameraGroupRow {
  plazaId: number
  name: string
  cameras: Array<{ cameraId: number; name: string; living: boolean }>
}

/** The camera-position store's lists, which the console asks for. */
export interface LiveCameras {
  refreshRemoteCameras(): Promise<void>
  remoteCameras(): RemoteCameraRow[]
  refreshPlazaCameras(): Promise<void>
  plazaGroups(): PlazaCameraGroupRow[]
  /** Whether each list has ever been read: the lists hold the last answer, kept when a later read fails. */
  remoteKnown(): boolean
  plazaKnown(): boolean
}

export interface ImageFetchReply {
  ok: boolean
  contentType?: string
  /** The reply body in base64. */
  base64: string
  byteLength: number
}

export interface LiveStorage {
  getItem(key: string): string | null
  setItem(key: string, value: string): void
  removeItem(key: string): void
}

export interface LiveSettings {
  /** Origin that relative file addresses are resolved against. */
  fileOrigin: string
  /** How long the start waits for the console's hello. */
  connectWaitMs: number
  /** How long a sign-out waits for the stopped console to exit before it ends the broadcast in the cloud. */
  exitWaitMs: number
  /** The time-out of each call that ends something in the cloud (`endingCall`). */
  endingRequestMs: number
  /** Default delay that coalesces a burst of scene changes into one sync. */
  resyncDelayMs: number
  /** Images larger than this keep their address instead of being inlined. */
  imageMaxBytes: number
  /** Total size of the inlined-image cache before the least recently used leave it. */
  imageCacheBytes: number
}

export interface LiveDeps {
  host: LiveHost
  rest: LiveRest
  ui: LiveUi
  account: LiveAccount
  converters: LiveConverters
  match: LiveMatchModule
  createSocket: CloudSocketFactory
  sources: LiveSourcesFactory
  cameras: LiveCameras
  fetchImage(url: string): Promise<ImageFetchReply>
  storage: LiveStorage
  settings: LiveSettings
  /** The "app-locale" setting. */
  locale(): string
}

export type { DirectorAction }
