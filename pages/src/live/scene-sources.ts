// Which plaza cameras and live streams the shown scenes name: the editing scene is read first, then the
// output scene. Pure, so the rules can be checked alone.
import type { BroadcastState } from './state'
import { isStreamAddress } from './stream-addresses'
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

/**
 * The console pulls live streams only from web addresses. The text checked is the text sent: a URL parser
 * would quietly drop the tabs and line breaks that the console would then be handed.
 */
export function isWebStreamAddress(url: string): boolean {
  return isStreamAddress(url) && /^https?:/i.test(url)
}

/**
 * Live-stream materials by device id; the first material for a device wins. A material whose address is
 * refused is passed over and told to `refused`.
 */
export function wantedStreams(
  scenes: LiveScene[],
  state: Pick<BroadcastState, 'editingSceneId' | 'outputSceneId'>,
  refused: (deviceId: string, url: string) => void = () => undefined,
): Map<string, string> {
  const wanted = new Map<string, string>()
  for (const content of shownContents(scenes, state)) {
    const deviceId = typeof content.deviceId === 'string' ? content.deviceId : ''
    const url = typeof content.streamUrl === 'string' ? content.streamUrl.trim() : ''
    if (!deviceId.startsWith('stream:') || !url || wanted.has(deviceId)) continue
    if (isWebStreamAddress(url)) wanted.set(deviceId, url)
    else refused(deviceId, url)
  }
  return wanted
}
