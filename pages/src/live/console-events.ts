// Events from the director console: its scene and material changes go to the cloud, and the console is
// re-synced where the cloud's answer changes what it should show.
import { toldByClient } from '@/cloud/api'
import type { LiveContext } from './context'
import { cloneRecord, cloudMaterialType, toLiveScene, toSceneMaterial } from './records'
import { resolveFileAddress } from './images'
import { handleStatsShortcut } from './stats-shortcut'
import { findMaterial, findScene } from './state'
import { forgetSentSwitch, rememberSentSwitch } from './switch-echoes'
import { isRecord, toNumber, type JsonRecord, type SceneMaterial } from './types'

// Names the cloud stores for what the console creates without one: data, the same in every language.
export const consoleTexts = {
  newScene: '新场景',
  imageDefaultName: '图片素材',
}

// Catalogue keys of the toasts.
export const consoleToasts = {
  streamError: 'live.console.streamError',
  imageSceneMissing: 'live.console.imageSceneMissing',
  imageEmpty: 'live.console.imageEmpty',
  imageNoAddress: 'live.console.imageNoAddress',
  imageFailed: 'live.console.imageFailed',
  switchOutputFailed: 'live.console.switchOutputFailed',
  switchEditingFailed: 'live.console.switchEditingFailed',
}

/** A switch the cloud refused is sent once more after this pause; a passing fault has then often gone. */
export const switchRetryMs = 1000

/**
 * A scene id the console names: a local id it created maps to the cloud id it became. A local id whose
 * creation is still running waits for it (none when the creation fails).
 */
export async function mapSceneId(context: LiveContext, raw: unknown): Promise<number | undefined> {
  const { state } = context
  const key = typeof raw === 'string' ? raw : String(raw)
  const pending = state.pendingLocalScenes.get(key)
  if (pending) return pending
  const mapped = state.localSceneIds.get(key)
  if (mapped !== undefined) return mapped
  return toNumber(raw)
}

type Handler = (context: LiveContext, data: JsonRecord) => Promise<void>

const handlers: Record<string, Handler> = {
  live_notice: async ({ deps }, data) => {
    if (typeof data.message === 'string' && data.message) deps.ui.toast('warning', data.message)
  },
  stream_error: async ({ deps }, data) => {
    const message = typeof data.message === 'string' && data.message ? data.message : deps.ui.t(consoleToasts.streamError)
    deps.ui.toast('error', message, 4000)
  },
  scene_created: sceneCreated,
  scene_renamed: sceneRenamed,
  scene_deleted: sceneDeleted,
  scene_switch: sceneSwitch,
  scene_edit: sceneEdit,
  stats_shortcut: (context, data) => handleStatsShortcut(context.deps, context.state, data),
  material_add: materialAdd,
  material_image_upload_request: materialImageUpload,
  material_edit: materialEdit,
  material_deleted: materialDeleted,
  material_lock: materialLock,
  material_visibility: materialVisibility,
  material_zindex: materialZIndex,
}

/** One console event, handled on its own: a failure inside it is swallowed and never affects the next. */
export async function handleConsoleEvent(context: LiveContext, payload: unknown): Promise<void> {
  if (!isRecord(payload) || typeof payload.event !== 'string') return
  const data = isRecord(payload.data) ? payload.data : {}
  try {
    if (context.sources.handleConsoleEvent(payload.event, data)) return
    // Own names only: an event called "constructor" or "toString" finds no handler.
    const handler = Object.prototype.hasOwnProperty.call(handlers, payload.event) ? handlers[payload.event] : undefined
    if (handler) await handler(context, data)
  } catch {
    // One event's failure must not stop the console's next one.
  }
}

async function sceneCreated(context: LiveContext, data: JsonRecord): Promise<void> {
  const { deps, state } = context
  const localId = typeof data.local_id === 'string' ? data.local_id : String(data.local_id ?? '')
  const name = typeof data.name === 'string' && data.name ? data.name : consoleTexts.newScene
  const creation = (async () => {
    const reply = await deps.rest.post<JsonRecord>('/user/live/scene', { room_id: 0, name })
    const id = isRecord(reply) ? toNumber(reply.id) : undefined
    if (id === undefined) return undefined
    const scene = toLiveScene({ ...reply, name: typeof reply.name === 'string' && reply.name ? reply.name : name })
    state.localSceneIds.set(localId, id)
    if (!findScene(state, id)) state.scenes.push(scene)
    return id
  })()
  state.pendingLocalScenes.set(localId, creation.catch(() => undefined))
  let id: number | undefined
  try {
    id = await creation
  } finally {
    state.pendingLocalScenes.delete(localId)
    if (id === undefined) state.deletedLocalScenes.delete(localId)
  }
  if (id === undefined) return
  await context.send({ cmd: 'scene_delete', id: localId })
  // The console deleted the scene while it was being created: the deletion reaches the cloud on its own,
  // and the console must not get the scene back.
  if (state.deletedLocalScenes.delete(localId)) return
  const scene = findScene(state, id)
  if (scene) await context.send(await context.sync.build(scene).payload)
}

async function sceneRenamed(context: LiveContext, data: JsonRecord): Promise<void> {
  const id = await mapSceneId(context, data.id)
  if (id === undefined) return
  const name = typeof data.name === 'string' ? data.name : ''
  const scene = findScene(context.state, id)
  const before = scene?.name
  if (scene) scene.name = name
  try {
    await context.deps.rest.put('/user/live/scene', { id, name })
  } catch (error) {
    if (scene && before !== undefined && scene.name === name) {
      scene.name = before
      context.sync.schedule(id, 0)
    }
    throw error
  }
}

async function sceneDeleted(context: LiveContext, data: JsonRecord): Promise<void> {
  const key = typeof data.id === 'string' ? data.id : String(data.id)
  if (context.state.pendingLocalScenes.has(key)) context.state.deletedLocalScenes.add(key)
  const id = await mapSceneId(context, data.id)
  if (id === undefined) return
  await context.deps.rest.delete(`/user/live/scene/${id}`)
  context.state.scenes = context.state.scenes.filter((scene) => scene.id !== id)
}

async function sceneSwitch(context: LiveContext, data: JsonRecord): Promise<void> {
  const { state } = context
  const id = await mapSceneId(context, data.id)
  if (id === undefined) return
  const previous = state.outputSceneId
  state.outputSceneId = id
  if (id !== previous) state.editingSceneId = previous ?? id
  context.storeLastScenes()
  await Promise.all([
    reconcileSources(context),
    putSwitch(context, 'switchOutputScene', id, {
      room_id: state.viewId,
      output_scene_id: id,
      editing_scene_id: state.editingSceneId ?? id,
      event_type: 'switchOutputScene',
    }),
  ])
}

/**
 * The console shows the scenes it switched to at once, so their plaza cameras and live streams follow at
 * once too: the room's echo of the switch may never come (a lost message, the room socket down), and the
 * cloud refusing the switch changes nothing on the console.
 */
async function reconcileSources(context: LiveContext): Promise<void> {
  const { sources, state } = context
  await Promise.all([sources.reconcilePlazaRelays(state.scenes), sources.reconcileLiveStreams(state.scenes)])
}

/**
 * Switches scenes in the cloud; the room's echo of the switch is expected from the moment it is sent. The
 * console already shows the scene, so a refusal is tried once more and then told where the broadcast's
 * warnings reach the user (the main window is hidden); the client's own toast would be seen by nobody.
 * Once the console has switched on or exited, the newer switch speaks for it and this one is dropped.
 */
async function putSwitch(
  context: LiveContext,
  type: 'switchOutputScene' | 'switchEditingScene',
  sceneId: number,
  body: JsonRecord,
): Promise<void> {
  const { deps, state } = context
  // A console that has exited (the broadcast ended, a sign-out) shows nothing any more.
  const stillShown = () =>
    state.consoleConnected && (type === 'switchOutputScene' ? state.outputSceneId : state.editingSceneId) === sceneId
  for (let attempt = 1; ; attempt += 1) {
    const sent = rememberSentSwitch(state, type, sceneId)
    try {
      await deps.rest.put('/user/live/scene/switch', body, { quiet: true })
      return
    } catch (error) {
      forgetSentSwitch(state, sent)
      if (!stillShown()) return
      if (attempt >= 2) {
        const key = type === 'switchOutputScene' ? consoleToasts.switchOutputFailed : consoleToasts.switchEditingFailed
        deps.ui.toast('error', deps.ui.t(key), 6000)
        throw error
      }
    }
    await new Promise((resolve) => setTimeout(resolve, switchRetryMs))
    if (!stillShown()) return
  }
}

async function sceneEdit(context: LiveContext, data: JsonRecord): Promise<void> {
  const { state } = context
  const id = await mapSceneId(context, data.id)
  if (id === undefined) return
  state.editingSceneId = id
  context.storeLastScenes()
  await Promise.all([
    reconcileSources(context),
    putSwitch(context, 'switchEditingScene', id, {
      room_id: state.viewId,
      output_scene_id: state.outputSceneId ?? id,
      editing_scene_id: id,
      event_type: 'switchEditingScene',
    }),
  ])
}

/** Creates a material in the cloud and adds the cloud's record to its scene. */
async function createMaterial(
  context: LiveContext,
  sceneId: number,
  fields: { name: string; type: string; content: JsonRecord; z_index: number },
): Promise<void> {
  const body = {
    room_id: 0,
    scene_id: sceneId,
    name: fields.name,
    type: fields.type,
    content: JSON.stringify(fields.content),
    src: '',
    speed: 0,
    is_lock: 0,
    status: 1,
    z_index: fields.z_index,
  }
  const reply = await context.deps.rest.post<JsonRecord>('/user/live/material', body)
  const id = isRecord(reply) ? toNumber(reply.id) : undefined
  if (id === undefined) return
  const scene = findScene(context.state, sceneId)
  if (!scene) return
  const record = toSceneMaterial({ ...body, id }, sceneId)
  const index = scene.materials.findIndex((material) => material.id === id)
  if (index >= 0) scene.materials[index] = record
  else scene.materials.push(record)
  context.sync.schedule(sceneId, 0)
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback
}

async function materialAdd(context: LiveContext, data: JsonRecord): Promise<void> {
  const sceneId = await mapSceneId(context, data.scene_id)
  if (sceneId === undefined) return
  const { converters } = context.deps
  const kind = typeof data.kind === 'string' && data.kind ? data.kind : 'rect'
  const element = isRecord(data.element) ? data.element : {}
  const givenName = typeof data.name === 'string' ? data.name : ''
  const doc = isRecord(data.doc) ? data.doc : undefined
  let content: JsonRecord
  if (doc && Array.isArray(doc.elements) && doc.elements.length === 1) {
    content = converters.docToSceneContent(doc)
    if (givenName && !content.name) content = { ...content, name: givenName }
  } else {
    content = converters.directorElementToCanvas(element, kind)
  }
  const elementName = typeof element.name === 'string' ? element.name : ''
  await createMaterial(context, sceneId, {
    name: givenName || elementName || kind,
    type: cloudMaterialType(kind, data.mtr_type),
    content,
    z_index: finiteOr(data.z_index, 0),
  })
}

function base64ToBytes(base64: string): Uint8Array {
  const binary = atob(base64.replace(/^data:[^,]*,/, ''))
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
  return bytes
}

async function materialImageUpload(context: LiveContext, data: JsonRecord): Promise<void> {
  const { deps } = context
  const sceneId = await mapSceneId(context, data.scene_id)
  if (sceneId === undefined) {
    deps.ui.toast('warning', deps.ui.t(consoleToasts.imageSceneMissing))
    return
  }
  const base64 = typeof data.base64 === 'string' ? data.base64 : ''
  if (!base64) {
    deps.ui.toast('warning', deps.ui.t(consoleToasts.imageEmpty))
    return
  }
  const text = (value: unknown, fallback: string) => (typeof value === 'string' && value ? value : fallback)
  try {
    const file = new File([base64ToBytes(base64) as BlobPart], text(data.file_name, 'image.png'), {
      type: text(data.mime, 'application/octet-stream'),
    })
    const reply = await deps.rest.upload<JsonRecord>('/user/upload', file)
    const returned = isRecord(reply) ? text(reply.filePath, '') || text(reply.url, '') : ''
    // A storage path becomes a full address, so the image can be inlined for the console.
    const address = resolveFileAddress(returned, deps.settings.fileOrigin)
    if (!address) {
      deps.ui.toast('error', deps.ui.t(consoleToasts.imageNoAddress))
      return
    }
    const element: JsonRecord = {
      x: finiteOr(data.x, 760),
      y: finiteOr(data.y, 490),
      w: finiteOr(data.width, 800),
      h: finiteOr(data.height, 450),
      source: address,
      rotation: finiteOr(data.rotation, 0),
      opacity: finiteOr(data.opacity, 1),
      visible: true,
      locked: false,
      corner_radius: finiteOr(data.corner_radius, 0),
    }
    if (Array.isArray(data.stroke_color)) element.stroke_color = data.stroke_color
    element.stroke_width = finiteOr(data.stroke_width, 0)
    const content = deps.converters.directorElementToCanvas(element, 'image')
    await createMaterial(context, sceneId, {
      name: text(data.name, consoleTexts.imageDefaultName),
      type: 'diy',
      content,
      z_index: finiteOr(data.z_index, 0),
    })
  } catch (error) {
    // The upload and the material's creation are not quiet: a failure the client showed is told once.
    if (!toldByClient(error)) deps.ui.toast('error', deps.ui.t(consoleToasts.imageFailed))
  }
}

function trace(context: LiveContext, text: string): void {
  context.send({ cmd: 'debug_log', text }).catch(() => undefined)
}

function contentX(content: unknown): unknown {
  try {
    const parsed: unknown = typeof content === 'string' ? JSON.parse(content) : content
    return isRecord(parsed) ? parsed.x : undefined
  } catch {
    return undefined
  }
}

function contentY(content: unknown): unknown {
  try {
    const parsed: unknown = typeof content === 'string' ? JSON.parse(content) : content
    return isRecord(parsed) ? parsed.y : undefined
  } catch {
    return undefined
  }
}

function contentText(content: unknown): string {
  return typeof content === 'string' ? content : JSON.stringify(content ?? null)
}

async function materialEdit(context: LiveContext, data: JsonRecord): Promise<void> {
  const element = isRecord(data.element) ? data.element : {}
  trace(
    context,
    `material_edit 收到 mtr=${data.mtr_id} scene=${data.scene_id} el.type=${element.type} el.x=${element.x} el.y=${element.y}`,
  )
  const sceneId = await mapSceneId(context, data.scene_id)
  const materialId = toNumber(data.mtr_id)
  if (sceneId === undefined || materialId === undefined) {
    trace(context, 'material_edit scene/mtr 非法，跳过')
    return
  }
  const scene = findScene(context.state, sceneId)
  const material = findMaterial(scene, materialId)
  const count = scene ? scene.materials.length : -1
  trace(context, `material_edit 查找 mtr=${materialId}: ${material ? '命中' : '未命中'}（scene ${sceneId} 素材数=${count}）`)
  if (!material) return
  const before = cloneRecord(material)
  if (typeof element.name === 'string' && element.name) material.name = element.name
  const merged = context.deps.converters.patchSceneContent(material.content, element)
  trace(
    context,
    `material_edit 合并: element.x=${element.x} content前=${contentText(before.content).slice(0, 400)} →后=${(merged ?? contentText(material.content)).slice(0, 400)}`,
  )
  if (merged !== null) material.content = merged
  const edited = { name: material.name, content: material.content }
  try {
    await context.saves.save(material)
    trace(context, `material_edit 保存成功 mtr=${materialId} content.x=${contentX(material.content)} content.y=${contentY(material.content)}`)
    context.sync.schedule(sceneId)
  } catch (error) {
    trace(context, `material_edit 保存失败 mtr=${materialId}: ${failureMessage(error)}`)
    // Only while the record still holds this edit: a later edit that was saved, or a change from the
    // room, is newer than the copy taken before this one.
    const now = findMaterial(findScene(context.state, sceneId), materialId)
    if (now && now.name === edited.name && now.content === edited.content) putBack(context, sceneId, before)
  }
}

function failureMessage(error: unknown): string {
  if (isRecord(error) && typeof error.message === 'string') return error.message
  return String(error)
}

/** A cloud write failed after the console changed: the record goes back and the console is re-synced. */
function putBack(context: LiveContext, sceneId: number, record: SceneMaterial): void {
  const scene = findScene(context.state, sceneId)
  if (!scene) return
  const index = scene.materials.findIndex((material) => material.id === record.id)
  if (index >= 0) scene.materials[index] = record
  else scene.materials.push(record)
  context.sync.schedule(sceneId, 0)
}

async function materialDeleted(context: LiveContext, data: JsonRecord): Promise<void> {
  const { state, deps } = context
  const sceneId = (await mapSceneId(context, data.scene_id)) ?? state.editingSceneId
  const materialId = toNumber(data.mtr_id)
  if (sceneId === undefined || materialId === undefined) return
  const scene = findScene(state, sceneId)
  const removed = findMaterial(scene, materialId)
  if (scene && removed) {
    scene.materials = scene.materials.filter((material) => material !== removed)
    await reconcileSources(context)
  }
  try {
    await deps.rest.delete(`/user/live/material/${materialId}`)
  } catch {
    if (removed && !findMaterial(findScene(state, sceneId), materialId)) putBack(context, sceneId, removed)
  }
}

async function materialLock(context: LiveContext, data: JsonRecord): Promise<void> {
  const sceneId = await mapSceneId(context, data.scene_id)
  const materialId = toNumber(data.mtr_id)
  if (sceneId === undefined || materialId === undefined) return
  const is_lock = data.locked === true ? 1 : 0
  try {
    await context.deps.rest.put(`/user/live/material/${materialId}/lock`, { is_lock })
  } catch {
    context.sync.schedule(sceneId, 0)
    return
  }
  const material = findMaterial(findScene(context.state, sceneId), materialId)
  if (material) material.is_lock = is_lock
}

async function materialVisibility(context: LiveContext, data: JsonRecord): Promise<void> {
  const sceneId = await mapSceneId(context, data.scene_id)
  const materialId = toNumber(data.mtr_id)
  if (sceneId === undefined || materialId === undefined) return
  const status = data.visible === true ? 1 : 0
  try {
    await context.deps.rest.put(`/user/live/material/${materialId}/status`, { status })
  } catch {
    context.sync.schedule(sceneId, 0)
    return
  }
  const material = findMaterial(findScene(context.state, sceneId), materialId)
  if (material) material.status = status
}

async function materialZIndex(context: LiveContext, data: JsonRecord): Promise<void> {
  const sceneId = await mapSceneId(context, data.scene_id)
  if (sceneId === undefined) return
  const list = Array.isArray(data.list) ? data.list.filter(isRecord) : []
  const items = list
    .map((entry) => ({ id: toNumber(entry.id), z_index: toNumber(entry.z_index) }))
    .filter((entry): entry is { id: number; z_index: number } => entry.id !== undefined && entry.z_index !== undefined)
  if (items.length === 0) return
  const scene = findScene(context.state, sceneId)
  const before = new Map<number, number | undefined>()
  for (const item of items) {
    const material = findMaterial(scene, item.id)
    if (!material) continue
    before.set(item.id, material.z_index)
    material.z_index = item.z_index
  }
  try {
    await context.deps.rest.put('/user/live/material/batch', { scene_id: sceneId, items })
  } catch {
    for (const [id, zIndex] of before) {
      const material = findMaterial(scene, id)
      if (material) material.z_index = zIndex
    }
    context.sync.schedule(sceneId, 0)
  }
}
