// Cloud calls on a single match and on the rooms whose score data this account may follow. The statistics
// window and the live director call these; they hold no page state.
import { accountGeneration } from '@/cloud/account-boundary'
import { cloud, listOf, objectsOnly, QUIET, type CloudRequestOptions } from './cloud-client'
import { positiveId, toFiniteNumber } from './ids'
import { toMatchView } from './match-view'
import { toSubscribableRoom, type SubscribableRoom } from './rooms'
import type { CloudMatch, MatchView, TeamColorMap } from './types'

export const MISSING_RECORD_ID = '缺少事件流水ID'
export const MISSING_MATCH_ID = '缺少赛程ID'
export const MISSING_TEAM_COLOR = '缺少球队颜色数据'
export const MISSING_STAGE = '缺少节次数据'

type Args = Record<string, unknown>

// A change of the match is the work of the account signed in when it is sent: a reply that comes after that
// account left (a press the sign-out sent on at the last moment) still reaches its caller, so a failure is
// told rather than dropped, and the call never goes again with another account's token.
const accountWork = (options: CloudRequestOptions = {}): CloudRequestOptions => ({ ...options, endsWorkOf: accountGeneration() })

function refuse(text: string): Promise<never> {
  return Promise.reject(new Error(text))
}

/** The first of the keys that is present (not undefined or null). */
function pick(args: Args | null | undefined, ...keys: string[]): unknown {
  if (!args) return undefined
  for (const key of keys) {
    if (args[key] !== undefined && args[key] !== null) return args[key]
  }
  return undefined
}

function pathId(value: unknown): number {
  const id = positiveId(value)
  if (id === null) throw new Error(MISSING_MATCH_ID)
  return id
}

// The sync, colour and stage calls refuse only an id that is not a number at all.
function matchNumber(args: Args): number | null {
  return toFiniteNumber(pick(args, 'match_id', 'id'))
}

export async function getMatchView(matchId: unknown): Promise<MatchView> {
  const reply = await cloud().get<CloudMatch>(`/user/match/${pathId(matchId)}`, QUIET)
  return toMatchView(reply)
}

export async function getMatchStat<T = unknown>(matchId: unknown): Promise<T> {
  return cloud().get<T>(`/user/match/stat?matchId=${pathId(matchId)}`, QUIET)
}

export function postMatchRecord<T = { id: number }>(body: Args): Promise<T> {
  return cloud().post<T>('/user/match/record', body, accountWork())
}

export function deleteMatchRecord(args: Args): Promise<unknown> {
  const id = positiveId(pick(args, 'rid', 'id'))
  if (id === null) return refuse(MISSING_RECORD_ID)
  return cloud().delete(`/user/match/record/${id}`, accountWork())
}

export function syncMatchToRoom(args: Args): Promise<unknown> {
  const id = matchNumber(args)
  if (id === null) return refuse(MISSING_MATCH_ID)
  const roomId = toFiniteNumber(pick(args, 'room_id', 'roomId')) ?? 0
  return cloud().put(`/user/match/${id}/sync`, { roomId })
}

function colorMap(value: unknown): TeamColorMap | null {
  if (typeof value === 'string') {
    try {
      return colorMap(JSON.parse(value))
    } catch {
      return null
    }
  }
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as TeamColorMap) : null
}

export function saveMatchColor(args: Args): Promise<unknown> {
  const id = matchNumber(args)
  if (id === null) return refuse(MISSING_MATCH_ID)
  const teamColor = colorMap(pick(args, 'teamColor', 'team_color'))
  if (!teamColor) return refuse(MISSING_TEAM_COLOR)
  return cloud().put(`/user/match/${id}/color`, { teamColor }, accountWork())
}

export function saveMatchStage(args: Args): Promise<unknown> {
  const id = matchNumber(args)
  if (id === null) return refuse(MISSING_MATCH_ID)
  const raw = pick(args, 'stage', 'now_stage', 'currentPeriod')
  const stage = typeof raw === 'string' || typeof raw === 'number' ? String(raw).trim() : ''
  if (!stage) return refuse(MISSING_STAGE)
  return cloud().put(`/user/match/${id}/stage`, { stage }, accountWork())
}

export async function listMatchRecords(matchId: unknown): Promise<Record<string, unknown>[]> {
  const reply = await cloud().get('/user/match/record/list', { ...QUIET, params: { matchId: pathId(matchId) } })
  return objectsOnly(listOf(reply))
}

/**
 * The match's records, or null when the reply is not a record list at all: a caller that acts on an empty
 * list (returning a match to warm-up) must not take a malformed reply for one.
 */
export async function readMatchRecordList(matchId: unknown): Promise<Record<string, unknown>[] | null> {
  const reply = await cloud().get('/user/match/record/list', { ...QUIET, params: { matchId: pathId(matchId) } })
  const isList = Array.isArray(reply) || (!!reply && typeof reply === 'object' && Array.isArray((reply as { list?: unknown }).list))
  return isList ? objectsOnly(listOf(reply)) : null
}

const PLAYER_FLAGS = ['isPresent', 'isStarter', 'onCourt'] as const

export function setMatchPlayerStatus(args: Args): Promise<unknown> {
  const body: Args = {
    matchId: toFiniteNumber(pick(args, 'matchId', 'match_id')),
    memberId: toFiniteNumber(pick(args, 'memberId', 'member_id')),
  }
  for (const flag of PLAYER_FLAGS) {
    if (args[flag] !== undefined) body[flag] = args[flag]
  }
  return cloud().post('/user/match/player/status', body, accountWork(QUIET))
}

export function substituteMatchPlayer(args: Args): Promise<unknown> {
  return cloud().post(
    '/user/match/player/substitute',
    {
      matchId: toFiniteNumber(pick(args, 'matchId', 'match_id')),
      outMemberId: toFiniteNumber(pick(args, 'outMemberId', 'out_member_id')),
      inMemberId: toFiniteNumber(pick(args, 'inMemberId', 'in_member_id')),
    },
    accountWork(QUIET),
  )
}

function nonEmptyText(value: unknown): string | null {
  if (value === undefined || value === null) return null
  const text = String(value)
  return text === '' ? null : text
}

export function addAthlete(args: Args): Promise<unknown> {
  const body: Args = {
    participantId: toFiniteNumber(args.participantId),
    memberType: 'athlete',
    name: args.name,
    status: 1,
  }
  const number = nonEmptyText(args.number)
  const position = nonEmptyText(args.position)
  if (number !== null) body.number = number
  if (position !== null) body.position = position
  return cloud().post('/user/participant/member', body, QUIET)
}

export async function listTeamMembers(teamId: unknown, memberType = 'athlete'): Promise<Record<string, unknown>[]> {
  const id = pathId(teamId)
  const type = encodeURIComponent(memberType || 'athlete')
  const reply = await cloud().get(
    `/user/participant/member/list?participantId=${id}&memberType=${type}&page=1&size=200`,
    QUIET,
  )
  return objectsOnly(listOf(reply))
    .map((member) => ({ ...member, id: Number(member.id) }))
    .filter((member) => member.id > 0)
}

export function updateAthlete(args: Args): Promise<unknown> {
  const text = (value: unknown) => (value === undefined || value === null ? '' : String(value))
  return cloud().put(
    '/user/participant/member',
    {
      id: toFiniteNumber(args.id),
      memberType: 'athlete',
      name: args.name,
      userId: toFiniteNumber(args.userId) ?? 0,
      idCard: text(args.idCard),
      number: text(args.number),
      position: text(args.position),
      status: toFiniteNumber(args.status) ?? 1,
    },
    QUIET,
  )
}

export async function listSubscribableRooms(): Promise<SubscribableRoom[]> {
  const reply = await cloud().get('/user/plaza/relay/subscribe-list', { ...QUIET, params: { page: 1, size: 100 } })
  return objectsOnly(listOf(reply))
    .map(toSubscribableRoom)
    .filter((room) => room.roomId > 0)
}
