// The competitions manager's cloud calls: events, teams, matches and their sides, uploads.
import { cloud, listOf, objectsOnly, QUIET } from './cloud-client'
import { positiveId } from './ids'
import { MISSING_MATCH_ID } from './match-api'
import { toEventView, toMatchRow, toTeamView } from './rows'
import type { CloudEvent, CloudMatch, CloudTeam, EventView, MatchRow, Side, TeamView } from './types'

export const MISSING_TEAM_ID = '缺少球队ID'

function idOrThrow(value: unknown, text: string): number {
  const id = positiveId(value)
  if (id === null) throw new Error(text)
  return id
}

export async function listEvents(): Promise<EventView[]> {
  const reply = await cloud().get('/user/event/list', { params: { page: 1, size: 100 } })
  return objectsOnly(listOf(reply)).map((item) => toEventView(item as unknown as CloudEvent))
}

export function createEvent(body: Record<string, unknown>): Promise<{ id: number }> {
  return cloud().post<{ id: number }>('/user/event', body)
}

export function editEvent(id: number, body: Record<string, unknown>): Promise<unknown> {
  return cloud().put('/user/event', { id, ...body })
}

export async function deleteEvent(id: unknown): Promise<unknown> {
  return cloud().delete(`/user/event/${idOrThrow(id, '缺少赛事ID')}`)
}

export interface SportOption {
  id: number
  name: string
}

export async function listSports(): Promise<SportOption[]> {
  const reply = await cloud().get('/user/sport/list?page=1&size=100', QUIET)
  return objectsOnly(listOf(reply))
    .map((item) => ({ id: Number(item.id), name: typeof item.name === 'string' ? item.name : '' }))
    .filter((sport) => Number.isFinite(sport.id))
}

export async function listEventMatches(eventId: unknown): Promise<MatchRow[]> {
  const id = idOrThrow(eventId, '缺少赛事ID')
  const reply = await cloud().get(`/user/match/list?eventId=${id}&status=5&page=1&size=100`, QUIET)
  return objectsOnly(listOf(reply)).map((item) => toMatchRow(item as unknown as CloudMatch))
}

export async function listEventTeams(eventId: unknown): Promise<TeamView[]> {
  const id = idOrThrow(eventId, '缺少赛事ID')
  const reply = await cloud().get(`/user/participant/list?eventId=${id}&type=team&page=1&size=100`, QUIET)
  return objectsOnly(listOf(reply)).map((item) => toTeamView(item as unknown as CloudTeam))
}

export interface TeamForm {
  id?: number
  name: string
  short_name: string
  avatar: string
}

export function createTeam(eventId: number, team: TeamForm): Promise<unknown> {
  return cloud().post('/user/participant', {
    type: 'team',
    name: team.name,
    avatar: team.avatar || null,
    shortName: team.short_name,
    eventId,
  })
}

export function editTeam(team: TeamForm): Promise<unknown> {
  const id = positiveId(team.id)
  if (id === null) return Promise.reject(new Error(MISSING_TEAM_ID))
  return cloud().put('/user/participant', {
    id,
    type: 'team',
    name: team.name,
    avatar: team.avatar || null,
    shortName: team.short_name,
  })
}

export async function deleteTeam(id: unknown): Promise<unknown> {
  return cloud().delete(`/user/participant/${idOrThrow(id, MISSING_TEAM_ID)}`)
}

export function createMatch(eventId: number, body: { stage: string; place: string; startTime: string }): Promise<{ id: number }> {
  return cloud().post<{ id: number }>('/user/match', { eventId, ...body })
}

export function editMatch(id: number, body: { stage: string; place: string; startTime: string }): Promise<unknown> {
  return cloud().put('/user/match', { id, ...body })
}

export async function readMatch(id: unknown): Promise<CloudMatch> {
  return cloud().get<CloudMatch>(`/user/match/${idOrThrow(id, MISSING_MATCH_ID)}`)
}

/**
 * Puts each given team on its side of the match: a side already holding that team is left alone, a side
 * with a participant link is changed, an empty side gets a new link. Home goes first, then guest.
 */
export async function assignSides(matchId: number, sides: Partial<Record<Side, number | undefined>>): Promise<void> {
  for (const side of ['home', 'guest'] as Side[]) {
    const teamId = positiveId(sides[side])
    if (teamId === null) continue
    const match = await readMatch(matchId)
    const current = (Array.isArray(match.participants) ? match.participants : []).find((p) => p && p.side === side)
    if (current && Number(current.participantId) === teamId) continue
    const linkId = current ? positiveId(current.id) : null
    if (linkId !== null) {
      await cloud().put('/user/match/participant', { id: linkId, participantType: 'team', participantId: teamId, side })
    } else {
      await cloud().post('/user/match/participant', { matchId, participantType: 'team', participantId: teamId, side })
    }
  }
}

export function endMatch(id: unknown): Promise<unknown> {
  const n = Number(id)
  if (id === null || id === undefined || id === '' || !Number.isFinite(n)) return Promise.reject(new Error(MISSING_MATCH_ID))
  return cloud().put('/user/match/status', { id: n, status: 2 })
}

/** Uploads an image through the shared client; resolves to the stored file's cloud path. */
export async function uploadImage(file: File): Promise<string> {
  const reply = await cloud().upload<{ filePath?: string; url?: string }>('/user/upload', 'file', file)
  const path = reply && (reply.filePath || reply.url)
  if (typeof path !== 'string' || !path) throw new Error('图片上传失败')
  return path
}
