// The lists the console asks for: remote hosts to push to, remote cameras and plaza cameras to pull from,
// and the plaza events and cameras an output can be mounted on.
import { apiPaths } from '@/cloud/paths'
import { cloudRefused } from './failures'
import type { RemoteCameraRow } from './deps'
import { positiveId, textOf, type SourceKit } from './source-kit'
import { isRecord, toNumber, type JsonRecord } from './types'

/** The name the app gives a user's own remote camera. */
export const ownCameraName = '我的远控机位'

function listOf(reply: unknown): JsonRecord[] {
  return isRecord(reply) && Array.isArray(reply.list) ? reply.list.filter(isRecord) : []
}

export function toHosts(reply: unknown): JsonRecord[] {
  return listOf(reply).map((host) => ({
    user_id: toNumber(host.user_id) ?? 0,
    nickname: textOf(host.nickname),
    is_self: host.is_self === true,
    online: host.online === true,
  }))
}

export function toRemoteCameras(rows: RemoteCameraRow[], userId: number | undefined): JsonRecord[] {
  return rows.map((row) => {
    const id = toNumber(row.user_id) ?? toNumber(row.id) ?? 0
    const nickname = isRecord(row.user) ? textOf(row.user.nickname) : ''
    const name = textOf(row.name) || nickname || String(id)
    const isMine = (userId !== undefined && userId > 0 && userId === id) || name.trim() === ownCameraName
    return { id, name, is_mine: isMine }
  })
}

/** Both scopes' events, "mine" first; the first of each id is kept, and ids that are 0 or not numbers go. */
export function mergeMountEvents(mine: JsonRecord[], assist: JsonRecord[]): JsonRecord[] {
  const seen = new Set<number>()
  const events: JsonRecord[] = []
  for (const event of [...mine, ...assist]) {
    const id = toNumber(event.id)
    if (id === undefined || id === 0 || seen.has(id)) continue
    seen.add(id)
    events.push({
      event_id: id,
      event_name: textOf(event.eventName),
      sport_name: textOf(event.sportName),
      publisher_name: textOf(event.publisherName),
      camera_count: toNumber(event.cameraCount) ?? 0,
      living: event.living === true || event.living === 1,
    })
  }
  return events
}

export function toMountedCameras(reply: unknown): JsonRecord[] {
  return listOf(reply).map((camera) => ({
    camera_id: toNumber(camera.id) ?? 0,
    name: textOf(camera.name),
    living: camera.living === true || camera.living === 1,
  }))
}

export interface CameraLists {
  sendHostList(): Promise<void>
  remoteCameras(): Promise<void>
  marketCameras(): Promise<void>
  mountEvents(): Promise<void>
  mountCameras(data: JsonRecord): Promise<void>
  addMountCamera(data: JsonRecord): Promise<void>
}

export function createCameraLists(kit: SourceKit): CameraLists {
  const { deps, state } = kit.host

  // A list that could not be read is not sent: the console would show it as "no cameras" and keeps what
  // it showed instead; the user is told by the warning.
  async function sendMountedCameras(plazaId: number): Promise<void> {
    let cameras: JsonRecord[]
    try {
      cameras = toMountedCameras(await kit.get(apiPaths.plaza.mountCameras, { plazaId }))
    } catch {
      kit.toast('warning', 'mountCamerasFailed')
      return
    }
    await kit.fire({ cmd: 'live_mount_camera_list', plaza_id: plazaId, cameras })
  }

  return {
    async sendHostList() {
      let hosts: JsonRecord[]
      try {
        hosts = toHosts(await kit.get(apiPaths.remote.hostList))
      } catch {
        return
      }
      await kit.fire({ cmd: 'live_remote_host_list', hosts })
    },
    // The store keeps its last answer when a read fails: the console gets that, or nothing when no read of
    // this account ever answered, never an empty list that was not read.
    async remoteCameras() {
      await deps.cameras.refreshRemoteCameras()
      if (!deps.cameras.remoteKnown()) return
      await kit.fire({ cmd: 'remote_camera_list', cameras: toRemoteCameras(deps.cameras.remoteCameras(), state.userId) })
    },
    async marketCameras() {
      await deps.cameras.refreshPlazaCameras()
      if (!deps.cameras.plazaKnown()) return
      const plazas = deps.cameras.plazaGroups().map((group) => ({
        plaza_id: group.plazaId,
        name: group.name,
        cameras: group.cameras.map((camera) => ({ camera_id: camera.cameraId, name: camera.name, living: camera.living })),
      }))
      await kit.fire({ cmd: 'market_camera_list', plazas })
    },
    async mountEvents() {
      const scope = (name: string) =>
        kit
          .get(apiPaths.plaza.mountEvents, { scope: name, keyword: '', page: 1, size: 50 })
          .then((reply) => listOf(reply), () => undefined)
      const [mine, assist] = await Promise.all([scope('mine'), scope('assist')])
      if (!mine && !assist) {
        kit.toast('warning', 'mountEventsFailed')
        return
      }
      await kit.fire({ cmd: 'live_mount_event_list', events: mergeMountEvents(mine ?? [], assist ?? []) })
    },
    async mountCameras(data) {
      const plazaId = positiveId(data.plaza_id)
      if (plazaId === undefined) return
      await sendMountedCameras(plazaId)
    },
    async addMountCamera(data) {
      const plazaId = positiveId(data.plaza_id)
      const name = textOf(data.name).trim()
      if (plazaId === undefined || !name) return
      try {
        await kit.post(apiPaths.plaza.mountCameras, { plazaId, name })
      } catch (error) {
        // Only a refusal by the cloud can be about the name; a lost reply or a server fault is not.
        kit.toast('error', cloudRefused(error) ? 'mountCameraAddFailed' : 'mountCameraAddNotDone')
      }
      await sendMountedCameras(plazaId)
    },
  }
}
