// Which plaza cameras and live streams the shown scenes name: the editing scene is read first, then the
// output scene. Pure, so the rules can be checked alone.
import type { BroadcastState } from './state'
import { isRecord, toNumber, type JsonRecord, type LiveScene } from './types'

export interface WantedRelay {
  deviceId: string
  plazaId: number
  cameraId: number
}

function shownContents(scenes: LiveScene[], state: Pick<BroadcastState, 'editingSceneId' | 'outputSceneId'>): JsonRecord[] {
  const contents: JsonRecord[] = []
  for (const id of [state.editingSceneId, state.outputSceneId]) {
    const scene = id === undefined ? undefined : scenes.find((candidate) => candidate.id === id)
    if (!scene) continue
    for (const material of scene.materials) {
      if ((material.status ?? 1) !== 1) continue
      let content: unknown = material.content
      try {
        if (typeof content === 'string') content = JSON.parse(content)
      } catch {
        continue
      }
      if (isRecord(content)) contents.push(content)
    }
  }
  return contents
}

/** Plaza camera materials by device id; a later material for the same device wins. */
export function wantedRelays(
  scenes: LiveScene[],
  state: Pick<BroadcastState, 'editingSceneId' | 'outputSceneId'>,
): Map<string, WantedRelay> {
  const wanted = new Map<string, WantedRelay>()
  for (const content of shownContents(scenes, state)) {
    const deviceId = typeof content.deviceId === 'string' ? content.deviceId : ''
    const match = /^plaza:(\d+)$/.exec(deviceId)
    const cameraId = match ? Number(match[1]) : 0
    const plazaId = typeof content.plazaId === 'number' ? content.plazaId : toNumber(content.plazaId)
    if (!match || !Number.isSafeInteger(cameraId) || cameraId <= 0) continue
    if (plazaId === undefined || !Number.isSafeInteger(plazaId) || plazaId <= 0) continue
    wanted.set(deviceId, { deviceId, plazaId, cameraId })
  }
  return wanted
}

/** The console pulls only web addresses; any other scheme in a material would reach the console's player. */
export function isWebAddress(url: string): boolean {
  try {
    const parsed = new URL(url)
    return parsed.protocol === 'http:' || parsed.protocol === 'https:'
  } catch {
    return false
  }
}

/** Live-stream materials by device id; the first material for a device wins. */
export function wantedStreams(
  scenes: LiveScene[],
  state: Pick<BroadcastState, 'editingSceneId' | 'outputSceneId'>,
): Map<string, string> {
  const wanted = new Map<string, string>()
  for (const content of shownContents(scenes, state)) {
    const deviceId = typeof content.deviceId === 'string' ? content.deviceId : ''
    const url = typeof content.streamUrl === 'string' ? content.streamUrl.trim() : ''
    if (!deviceId.startsWith('stream:') || !url || wanted.has(deviceId)) continue
    if (!isWebAddress(url)) continue
    wanted.set(deviceId, url)
  }
  return wanted
}
