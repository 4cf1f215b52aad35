// How the camera lists read the cloud's replies, free of any store so the rules can be checked alone.
import type { CameraEntry, PlazaCamera, PlazaCameraGroup } from './types'

type Item = Record<string, unknown>

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

export function toPlazaCamera(item: Item): PlazaCamera {
  const cameraId = Number(item.cameraId ?? item.camera_id ?? item.id)
  const id = Number.isFinite(cameraId) ? cameraId : 0
  return {
    cameraId: id,
    name: text(item.name) || `机位${id}`,
    nickname: text(item.nickname),
    living: item.living === true || item.living === 1,
  }
}

const plazaGroupFallback = '广场赛事'

export function plazaGroupName(item: Item): string {
  return text(item.publisherName) || text(item.eventName) || plazaGroupFallback
}

export function toPlazaGroup(item: Item, camerasReply: unknown): PlazaCameraGroup {
  const cameras =
    camerasReply && typeof camerasReply === 'object' && Array.isArray((camerasReply as Item).cameras)
      ? ((camerasReply as Item).cameras as unknown[])
      : []
  return {
    plazaId: Number(item.plazaId),
    name: plazaGroupName(item),
    cameras: cameras
      .filter((camera): camera is Item => !!camera && typeof camera === 'object')
      .map(toPlazaCamera),
  }
}

export function marketEntries(groups: PlazaCameraGroup[]): CameraEntry[] {
  const entries: CameraEntry[] = []
  for (const group of groups) {
    for (const camera of group.cameras) {
      entries.push({
        id: `plaza:${camera.cameraId}`,
        name: camera.living ? `${camera.name}（直播中）` : camera.name,
        user_id: 0,
        user: { nickname: group.name, uid: '' },
        position: 'market',
      })
    }
  }
  return entries
}

export type CameraFilter = 'all' | 'remote' | 'market'

const livingMark = '（直播中）'
const defaultName = /^机位(\d+)$/

/**
 * A camera's name as the window shows it. The store keeps the names the live director hands on ("机位{id}",
 * "（直播中）" after a live one); shown, they read in the interface language.
 */
export function shownCameraName(name: string, t: (key: string, values?: Record<string, unknown>) => string): string {
  const living = name.endsWith(livingMark)
  const bare = living ? name.slice(0, -livingMark.length) : name
  const numbered = defaultName.exec(bare)
  const shown = numbered ? t('cameras.defaultName', { id: numbered[1] }) : bare
  return living ? t('cameras.living', { name: shown }) : shown
}

/** The owner as the window shows it: the square's fallback group name reads in the interface language. */
export function shownOwnerName(entry: CameraEntry, t: (key: string) => string): string {
  const name = ownerName(entry)
  if (!name) return t('cameras.unknownOwner')
  return entry.position === 'market' && name === plazaGroupFallback ? t('cameras.plazaGroup') : name
}

/** The owner's nickname, or "" when the entry names none (the window then shows its unknown-user text). */
export function ownerName(entry: CameraEntry): string {
  return (entry.user && entry.user.nickname) || ''
}
