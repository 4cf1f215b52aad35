// The live director's dependencies in the running page: the host bridge, the shared REST client, the
// component kit's toasts and dialogs, page storage, the converters and the match module.
import { DialogPlugin, MessagePlugin } from 'tdesign-vue-next'
import { invoke, listen } from '@/bridge'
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
import type { CloudSocketLike, LiveDeps, LiveRest, LiveUi, RestOptions } from './deps'
import { liveMessages } from './messages'
import { createSourcesPlaceholder } from './sources'
import { isRecord, toNumber } from './types'

const localeKey = 'app-locale'

function locale(): string {
  try {
    return localStorage.getItem(localeKey) || 'zh-cn'
  } catch {
    return 'zh-cn'
  }
}

function translate(key: string): string {
  const catalogues = liveMessages as Record<string, unknown>
  const lookup = (tree: unknown) => key.split('.').reduce<unknown>((node, part) => (isRecord(node) ? node[part] : undefined), tree)
  const text = lookup(catalogues[locale()]) ?? lookup(catalogues['zh-cn'])
  return typeof text === 'string' ? text : key
}

function restOptions(options?: RestOptions): matches.CloudRequestOptions | undefined {
  if (!options) return undefined
  return { ...(options.quiet ? matches.QUIET : {}), ...(options.params ? { params: options.params } : {}) }
}

/** The shared REST client, as the match module holds it once the shell has bound it. */
const rest: LiveRest = {
  get: (path, options) => matches.cloud().get(path, restOptions(options)),
  post: (path, body, options) => matches.cloud().post(path, body, restOptions(options)),
  put: (path, body, options) => matches.cloud().put(path, body, restOptions(options)),
  delete: (path, options) => matches.cloud().delete(path, restOptions(options)),
  upload: (path, file) => matches.cloud().upload(path, 'file', file),
}

const ui: LiveUi = {
  toast(theme, text, durationMs) {
    void MessagePlugin[theme]({ content: text, duration: durationMs ?? 3000 })
  },
  confirmDanger(request) {
    const dialog = DialogPlugin.confirm({
      theme: 'danger',
      header: request.title,
      body: request.body,
      confirmBtn: request.confirmText,
      cancelBtn: request.cancelText,
      onConfirm: async () => {
        dialog.update({ confirmBtn: { content: request.confirmText, loading: true } })
        try {
          await request.onConfirm()
        } finally {
          dialog.destroy()
        }
      },
      onClose: () => dialog.destroy(),
    })
  },
  alert(request) {
    const dialog = DialogPlugin.alert({
      header: request.title,
      body: request.body,
      confirmBtn: request.confirmText,
      onConfirm: () => dialog.destroy(),
      onClose: () => dialog.destroy(),
    })
  },
  // The router follows the hash, so this reaches it without holding the router itself.
  navigate: (path) => {
    window.location.hash = `#${path}`
  },
  t: translate,
}

let account: Record<string, unknown> | null = null

function storedAccount(): Record<string, unknown> | null {
  return account
}

/** Reads the signed-in account the host keeps for every window; called before each start. */
export async function refreshAccount(): Promise<void> {
  try {
    const info = await invoke<unknown>('get_account_info')
    account = isRecord(info) ? info : null
  } catch {
    account = null
  }
}

/** A socket that connects nowhere, for a page whose cloud socket client is not there. */
function quietSocket(): CloudSocketLike {
  return { connect: () => undefined, disconnect: () => undefined, send: () => undefined }
}

export function liveDependencies(overrides: Partial<LiveDeps> = {}): LiveDeps {
  return {
    host: {
      invoke: (command, args) => invoke(command, args ?? {}),
      listen,
      emitToAll: (event, payload) => invoke('emit_to_all_renderer', { channel: event, data: payload }).then(() => undefined),
    },
    rest,
    ui,
    account: {
      signedIn: () => {
        const token = storedAccount()?.token
        return typeof token === 'string' && token !== ''
      },
      user: () => {
        const user = storedAccount()?.user
        return isRecord(user) ? { ...user, id: toNumber(user.id) ?? 0 } : null
      },
    },
    converters: {
      sceneMaterialToDoc(material) {
        const doc = scene_material_to_doc(material as unknown as SceneMaterialInput)
        if (!doc) throw new Error('the material gives no element')
        return doc as unknown as Record<string, unknown>
      },
      docToSceneContent: (doc) => doc_to_scene_content(doc as unknown as MaterialDoc) as unknown as Record<string, unknown>,
      directorElementToCanvas: (element, kind) =>
        director_element_to_canvas(element as unknown as DirectorElement, kind) as unknown as Record<string, unknown>,
      patchSceneContent(content, element) {
        const merged = patch_scene_content(content, element as unknown as DirectorElement)
        return typeof merged === 'string' ? merged : null
      },
    },
    match: {
      getStoredMatchId: matches.getStoredMatchId,
      announceCurrentMatch: matches.announceCurrentMatch,
      notifyMatchDataChanged: (change) => matches.notifyMatchDataChanged(change as unknown as matches.MatchDataChange),
      relayDirectorMatchMessage: matches.relayDirectorMatchMessage,
      getMatchView: async (id) => (await matches.getMatchView(id)) as unknown as Record<string, unknown>,
      listMatchRecords: matches.listMatchRecords,
      postMatchRecord: matches.postMatchRecord,
      deleteMatchRecord: matches.deleteMatchRecord,
      periodLabel: matches.periodLabel,
      parseTeamColor: (text) => {
        const parsed = matches.parseTeamColor(text)
        return Object.fromEntries(Object.entries(parsed)) as Record<string, { color: string; text_color: string }>
      },
    },
    createSocket: () => quietSocket(),
    sources: createSourcesPlaceholder(),
    fetchImage: async () => ({ ok: false, base64: '', byteLength: 0 }),
    storage: localStorage,
    settings: {
      fileOrigin: '',
      connectWaitMs: 15_000,
      resyncDelayMs: 200,
      imageMaxBytes: 4 * 1024 * 1024,
      imageCacheBytes: 64 * 1024 * 1024,
    },
    locale,
    ...overrides,
  }
}
