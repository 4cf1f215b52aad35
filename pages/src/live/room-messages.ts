// Messages of the live room from the cloud socket: scene switches and material changes made on other
// devices, and match events. Scene changes re-sync the console at once.
import type { LiveContext } from './context'
import { setStageOverride } from './match-feed'
import { cloneRecord, toSceneMaterial } from './records'
import { findMaterialAnywhere, findScene } from './state'
import { takeSwitchEcho } from './switch-echoes'
import { isRecord, toNumber, toPositiveInt, type JsonRecord } from './types'

const sceneMessages = new Set([
  'switchOutputScene',
  'switchEditingScene',
  'addSceneMtr',
  'editSceneMtr',
  'delSceneMtr',
  'mtrStatusChange',
  'mtrIsLockChange',
  'updateSceneMtrZIndex',
])

const matchMessages = new Set([
  'syncMatchToView',
  'changeMatchStage',
  'addMatchRecord',
  'delMatchRecord',
  'changeMatchTeamColor',
  'updateMatchPlayer',
])

export async function handleRoomMessage(context: LiveContext, type: string, raw: unknown): Promise<void> {
  const data = isRecord(raw) ? raw : {}
  if (sceneMessages.has(type) && typeof data.platform === 'string' && data.platform !== '' && data.platform !== 'pc') {
    return
  }
  try {
    if (matchMessages.has(type)) await context.deps.match.relayDirectorMatchMessage(type, data)
    if (context.sources.handleRoomMessage(type, data)) return
    // Own names only: a room message called "constructor" finds no handler.
    const handler = Object.prototype.hasOwnProperty.call(roomHandlers, type) ? roomHandlers[type] : undefined
    if (handler) await handler(context, data)
  } catch {
    // A room message that cannot be applied leaves the broadcast as it was.
  }
}

type RoomHandler = (context: LiveContext, data: JsonRecord) => Promise<void>

/**
 * Every scene switch from the room moves the plaza relays and live streams to what the scenes now show,
 * whether or not the console itself had to be switched. A console that has exited is left alone: its
 * sources were stopped on purpose, and reconciling would start them again.
 */
async function reconcileAfterSwitch(context: LiveContext): Promise<void> {
  const { sources, state } = context
  if (!state.consoleConnected) return
  await Promise.all([sources.reconcilePlazaRelays(state.scenes), sources.reconcileLiveStreams(state.scenes)])
}

const roomHandlers: Record<string, RoomHandler> = {
  async switchOutputScene(context, data) {
    const { state } = context
    const output = toNumber(data.output_scene_id)
    if (output === undefined || !findScene(state, output)) return
    // The console made this switch itself, and may have moved on since: only its sources follow.
    if (takeSwitchEcho(state, 'switchOutputScene', output)) return reconcileAfterSwitch(context)
    const unchanged = output === state.outputSceneId
    state.outputSceneId = output
    const editing = toNumber(data.editing_scene_id)
    if (editing !== undefined && editing !== state.editingSceneId) state.editingSceneId = editing
    context.storeLastScenes()
    // The console already shows this output; switching it again would only flicker. The editing scene may
    // still have changed, so the sources follow either way.
    if (!unchanged && state.consoleConnected) await context.send({ cmd: 'scene_switch', id: String(output) })
    await reconcileAfterSwitch(context)
  },

  async switchEditingScene(context, data) {
    const { state } = context
    const editing = toNumber(data.editing_scene_id)
    if (editing === undefined || !findScene(state, editing)) return
    // Consumed even when it changes nothing, or a later switch to this scene from elsewhere would be taken
    // for it. The console's own switch reached it already; its sources still have to follow.
    if (takeSwitchEcho(state, 'switchEditingScene', editing)) return reconcileAfterSwitch(context)
    if (editing === state.editingSceneId) return
    state.editingSceneId = editing
    context.storeLastScenes()
    if (state.consoleConnected) await context.send({ cmd: 'scene_edit', id: String(editing) })
    await reconcileAfterSwitch(context)
  },

  addSceneMtr: (context, data) => upsertMaterial(context, data, false),
  editSceneMtr: (context, data) => upsertMaterial(context, data, true),

  async delSceneMtr(context, data) {
    const scene = findScene(context.state, toNumber(data.scene_id))
    const id = toNumber(data.id)
    if (!scene || id === undefined || !scene.materials.some((m) => m.id === id)) return
    scene.materials = scene.materials.filter((material) => material.id !== id)
    await context.sync.resyncNow(scene.id)
  },

  mtrStatusChange: (context, data) => setMaterialFlag(context, data, 'status'),
  mtrIsLockChange: (context, data) => setMaterialFlag(context, data, 'is_lock'),

  async updateSceneMtrZIndex(context, data) {
    const scene = findScene(context.state, toNumber(data.scene_id))
    const list = Array.isArray(data.list) ? data.list.filter(isRecord) : []
    if (!scene || list.length === 0) return
    let changed = false
    for (const entry of list) {
      const material = scene.materials.find((m) => m.id === toNumber(entry.id))
      const zIndex = toNumber(entry.z_index)
      if (!material || zIndex === undefined || material.z_index === zIndex) continue
      material.z_index = zIndex
      changed = true
    }
    if (changed) await context.sync.resyncNow(scene.id)
  },

  changeMatchStage: followMatchEvent('changeMatchStage'),
  addMatchRecord: followMatchEvent('addMatchRecord'),
  delMatchRecord: followMatchEvent('delMatchRecord'),
  changeMatchTeamColor: followMatchEvent('changeMatchTeamColor'),

  async syncMatchToView(context, data) {
    const id = toPositiveInt(data.match_id)
    if (id === undefined) return
    context.state.currentMatchId = id
    await context.deps.match.announceCurrentMatch(id)
    await context.feed.push()
  },

  async changeMatchTime(context, data) {
    const roomId = toNumber(data.room_id)
    if (roomId !== undefined && roomId > 0 && roomId !== context.state.viewId) return
    const finite = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null)
    await context.send({ cmd: 'match_time', section_time: finite(data.section_time), offense_time: finite(data.offense_time) })
  },
}

async function upsertMaterial(context: LiveContext, data: JsonRecord, replace: boolean): Promise<void> {
  const id = toNumber(data.id)
  const scene = findScene(context.state, toNumber(data.scene_id))
  if (id === undefined || !scene) return
  const record = toSceneMaterial(cloneRecord(data), scene.id)
  const index = scene.materials.findIndex((material) => material.id === id)
  if (index >= 0) {
    if (!replace) return
    scene.materials[index] = record
  } else {
    scene.materials.push(record)
  }
  await context.sync.resyncNow(scene.id)
}

async function setMaterialFlag(context: LiveContext, data: JsonRecord, key: 'status' | 'is_lock'): Promise<void> {
  const id = toNumber(data.id)
  if (id === undefined) return
  const found = findMaterialAnywhere(context.state, id)
  const value = toNumber(data[key])
  const stored = found?.material[key] ?? (key === 'status' ? 1 : 0)
  if (!found || value === undefined || stored === value) return
  found.material[key] = value
  await context.sync.resyncNow(found.scene.id)
}

function followMatchEvent(type: string): RoomHandler {
  return async (context, data) => {
    const { state } = context
    const matchId = toPositiveInt(data.match_id)
    if (matchId !== undefined) {
      if (state.currentMatchId !== undefined && state.currentMatchId !== matchId) return
      if (state.currentMatchId === undefined) state.currentMatchId = matchId
    }
    const current = state.currentMatchId
    if (type === 'changeMatchStage' && current !== undefined) setStageOverride(state, context.deps.match, current, data.stage)
    await context.feed.push()
  }
}
