// Cloud calls of the camera positions: remote cameras, subscribed event-square events and their relays.
import { cloud, listOf, QUIET } from '@/matches'

export const CAMERA_PATHS = {
  getRemoteCps: '/user/assistant/remote-cps',
  relaySubscribeList: '/user/plaza/relay/subscribe-list',
  relayCameras: '/user/plaza/relay/cameras',
  relayStart: '/user/plaza/relay/start',
  relayRecord: '/user/plaza/relay/record',
} as const

function recordPath(recordId: unknown, tail: string): string {
  const id = Number(recordId)
  if (!Number.isInteger(id) || id <= 0) throw new Error('缺少转播记录ID')
  return `${CAMERA_PATHS.relayRecord}/${id}/${tail}`
}

export async function loadRemoteCameras(): Promise<unknown[]> {
  const reply = await cloud().get(CAMERA_PATHS.getRemoteCps, QUIET)
  return reply && typeof reply === 'object' && Array.isArray((reply as { list?: unknown }).list) ? listOf(reply) : []
}

export async function loadSubscribedPlazas(): Promise<unknown[]> {
  const reply = await cloud().get(CAMERA_PATHS.relaySubscribeList, { ...QUIET, params: { page: 1, size: 100 } })
  return reply && typeof reply === 'object' && Array.isArray((reply as { list?: unknown }).list) ? listOf(reply) : []
}

export async function loadPlazaCameras(plazaId: number): Promise<unknown> {
  const reply = await cloud().get(CAMERA_PATHS.relayCameras, { ...QUIET, params: { plazaId } })
  return reply ?? null
}

export interface RelayStartReply {
  needPay?: boolean
  camera?: { playUrl?: string; [key: string]: unknown }
  pullUrl?: string
  stopUrl?: string
  recordId?: number
  bitrateKbps?: number
  [key: string]: unknown
}

export function startRelay(plazaId: number, cameraId: number, matchId = 0): Promise<RelayStartReply> {
  return cloud().post<RelayStartReply>(CAMERA_PATHS.relayStart, { plazaId, cameraId, matchId: matchId || 0 })
}

export async function endRelayCamera(recordId: number, cameraId: number, durationSec: number, bitrateKbps: number): Promise<unknown> {
  return cloud().post(recordPath(recordId, 'camera-end'), {
    cameraId,
    durationSec: Math.trunc(durationSec),
    bitrateKbps,
  })
}

export async function endRelay(recordId: number): Promise<unknown> {
  return cloud().post(recordPath(recordId, 'end'), {})
}
