// The live director's dependencies in the running page: the host bridge, the cloud client and socket, the
// window's account, the shell's toasts and questions, the catalogue, page storage, the material
// converters and the match module.
import { httpFetch, invoke, listen } from '@/bridge'
import { cloudApi, toldByClient, type CloudRequestOptions } from '@/cloud/api'
import { accountHooks, useAccountStore } from '@/cloud/account'
import { cloudSettings } from '@/cloud/settings'
import { signOutLimits } from '@/cloud/sign-out-limits'
import { accountGeneration } from '@/cloud/account-boundary'
import { createCloudSocket } from '@/cloud/socket'
import { useCameraPositionStore } from '@/cameras'
import * as matches from '@/matches'
import {
  director_element_to_canvas,
  doc_to_scene_content,
  patch_scene_content,
  scene_material_to_doc,
  type DirectorElement,
  type MaterialDoc,
  type SceneMaterialInput,
} from '@/material-doc'
import { currentLocale, t } from '@/shell/catalogue'
import { ask, tell } from '@/shell/question'
import { toast } from '@/shell/toast'
import { emitToAll } from '@/shell/window-client'
import type { ImageFetchReply, LiveDeps, LiveRest, LiveUi, RestOptions } from './deps'
import { createLiveSources } from './sources'
import { isRecord, toNumber, type JsonRecord } from './types'

// The director keeps its own account boundary (its start runs, its sign-out work) and must learn that each
// call ended, also one whose account has left.
function restOptions(options?: RestOptions): CloudRequestOptions {
  return {
    settleAfterAccountLeft: true,
    ...(options?.quiet ? { showErrorMessage: false } : {}),
    ...(options?.params ? { params: options.params } : {}),
    ...(options?.timeoutMs ? { timeout: options.timeoutMs } : {}),
    ...(options?.forAccount !== undefined ? { endsWorkOf: options.forAccount } : {}),
  }
}

const rest: LiveRest = {
  get: (path, options) => cloudApi.get(path, restOptions(options)),
  post: (path, body, options) => cloudApi.post(path, body, restOptions(options)),
  put: (path, body, options) => cloudApi.put(path, body, restOptions(options)),
  delete: (path, options) => cloudApi.delete(path, restOptions(options)),
  upload: (path, file) => cloudApi.upload(path, 'file', file, {}, restOptions()),
  toldUser: toldByClient,
}

const ui: LiveUi = {
  toast(theme, text, durationMs) {
    // While the broadcast hides this window, the toast module sends warnings and errors to the desktop too.
    toast[theme](text, durationMs)
  },
  confirmDanger(request) {
    ask({
      theme: 'danger',
      header: request.title,
      body: request.body,
      confirmText: request.confirmText,
      dangerous: true,
      cancelText: request.cancelText,
      busyUntilDone: true,
      onConfirm: request.onConfirm,
    })
  },
  alert(request) {
    tell({ header: request.title, body: request.body, confirmText: request.confirmText })
  },
  // The router follows the hash, so this reaches it without holding the router itself.
  navigate: (path) => {
    window.location.hash = `#${path}`
  },
  t: (key, values) => t(key, values),
}

// Image fetches get request numbers of their own, apart from the REST client's.
let nextImageRequest = 1_000_000_000

/** One image through the host's HTTP client, without credentials; the body comes back as base64. */
async function fetchImage(url: string): Promise<ImageFetchReply> {
  const reply = await httpFetch({ id: nextImageRequest++, method: 'GET', url, headers: [], body: null, timeoutMs: 15_000 })
  const contentType = reply.headers.find(([name]) => name.toLowerCase() === 'content-type')?.[1]
  const padding = reply.body.endsWith('==') ? 2 : reply.body.endsWith('=') ? 1 : 0
  return {
    ok: reply.status >= 200 && reply.status < 300,
    contentType,
    base64: reply.body,
    byteLength: (reply.body.length / 4) * 3 - padding,
  }
}

export function liveDependencies(overrides: Partial<LiveDeps> = {}): LiveDeps {
  const account = useAccountStore()
  // The match calls use the same client as every other cloud call of this window.
  matches.bindCloudClient(cloudApi)
  return {
    host: {
      invoke: (command, args) => invoke(command, args ?? {}),
      listen,
      emitToAll: (event, payload) => emitToAll(event, payload),
    },
    rest,
    ui,
    account: {
      signedIn: () => account.isLogin,
      generation: accountGeneration,
      user: () => {
        const user = account.userInfo as unknown
        return isRecord(user) ? { ...(user as JsonRecord), id: toNumber(user.id) ?? 0 } : null
      },
      onSignOut: (listener) => void accountHooks.onLogout.add(listener),
      beforeSignOut: (work) => void accountHooks.beforeLogout.add(work),
    },
    converters: {
      sceneMaterialToDoc(material) {
        const doc = scene_material_to_doc(material as unknown as SceneMaterialInput)
        if (!doc) throw new Error('the material gives no element')
        return doc as unknown as JsonRecord
      },
      docToSceneContent: (doc) => doc_to_scene_content(doc as unknown as MaterialDoc) as unknown as JsonRecord,
      directorElementToCanvas: (element, kind) =>
        director_element_to_canvas(element as unknown as DirectorElement, kind) as unknown as JsonRecord,
      patchSceneContent(content, element) {
        const merged = patch_scene_content(content, element as unknown as DirectorElement)
        return typeof merged === 'string' ? merged : null
      },
    },
    match: {
      getStoredMatchId: matches.getStoredMatchId,
      forgetStoredMatch: () => matches.storeMatchId(0),
      announceCurrentMatch: matches.announceCurrentMatch,
      notifyMatchDataChanged: (change) => matches.notifyMatchDataChanged(change as unknown as matches.MatchDataChange),
      relayDirectorMatchMessage: matches.relayDirectorMatchMessage,
      getMatchView: async (id) => (await matches.getMatchView(id)) as unknown as JsonRecord,
      listMatchRecords: matches.listMatchRecords,
      postMatchRecord: matches.postMatchRecord,
      deleteMatchRecord: matches.deleteMatchRecord,
      periodLabel: matches.periodLabel,
      parseTeamColor: (text) => matches.parseTeamColor(text) as unknown as Record<string, { color: string; text_color: string }>,
    },
    createSocket: (onMessage, options) => createCloudSocket(onMessage, options),
    sources: (host) => createLiveSources(host),
    // The store is the camera window's too; it is reached when the console asks, not at wiring time.
    cameras: {
      refreshRemoteCameras: () => useCameraPositionStore().refreshRemoteCameras(),
      remoteCameras: () => useCameraPositionStore().remoteCameras,
      refreshPlazaCameras: () => useCameraPositionStore().refreshPlazaCameras(),
      plazaGroups: () => useCameraPositionStore().plazaGroups,
      remoteKnown: () => useCameraPositionStore().remoteRead.known,
      plazaKnown: () => useCameraPositionStore().plazaRead.known,
    },
    fetchImage,
    storage: localStorage,
    settings: {
      // Read when used: the host hands the origins over at boot.
      get fileOrigin() {
        return cloudSettings().storageOrigin
      },
      connectWaitMs: 15_000,
      exitWaitMs: signOutLimits.consoleExitMs,
      endingRequestMs: signOutLimits.requestMs,
      resyncDelayMs: 200,
      imageMaxBytes: 4 * 1024 * 1024,
      imageCacheBytes: 64 * 1024 * 1024,
    },
    locale: () => currentLocale(),
    ...overrides,
  }
}
