import { parseTeamColor, HOME_DEFAULT_COLOR, GUEST_DEFAULT_COLOR } from './team-color'
import { numberOr, textOr } from './ids'
import type { CloudMatch, CloudParticipant, MatchView, MatchViewTeam, Side, TeamColor, TeamColorMap } from './types'

export const SIDE_DEFAULT_NAMES: Readonly<Record<Side, string>> = { home: '主队', guest: '客队' }

// A side without a participant id is keyed 0 (home) or 1 (guest) so the two sides never share a key.
const STAND_IN_KEYS: Readonly<Record<Side, number>> = { home: 0, guest: 1 }
const DEFAULT_COLORS: Readonly<Record<Side, Readonly<TeamColor>>> = { home: HOME_DEFAULT_COLOR, guest: GUEST_DEFAULT_COLOR }

export function findSide(match: Pick<CloudMatch, 'participants'>, side: Side): CloudParticipant | undefined {
  const list = Array.isArray(match.participants) ? match.participants : []
  return list.find((p) => p && typeof p === 'object' && p.side === side)
}

export function participantName(participant: CloudParticipant, side: Side): string {
  return participant.nameSnapshot || participant.participantName || SIDE_DEFAULT_NAMES[side]
}

function realId(participant: CloudParticipant): number | null {
  const raw = participant.participantId
  if (raw === undefined || raw === null || (typeof raw === 'string' && raw === '')) return null
  const id = Number(raw)
  return Number.isFinite(id) ? id : null
}

/** The match as the statistics window and the live director hold it. */
export function toMatchView(cloud: CloudMatch): MatchView {
  const parsedColors = parseTeamColor(cloud.teamColor)
  const teams: Record<number, MatchViewTeam> = {}
  const teamColor: TeamColorMap = {}
  const ids: Partial<Record<Side, number>> = {}
  const sides: Side[] = ['home', 'guest']

  const present = sides
    .map((side) => ({ side, participant: findSide(cloud, side) }))
    .filter((entry): entry is { side: Side; participant: CloudParticipant } => !!entry.participant)
    .map(({ side, participant }) => {
      const id = realId(participant)
      return { side, participant, id: id ?? STAND_IN_KEYS[side], standIn: id === null }
    })
  // Real team ids are written first: a stand-in key never overwrites a real team that happens to be 0 or 1.
  present.sort((a, b) => Number(a.standIn) - Number(b.standIn))
  for (const { side, participant, id, standIn } of present) {
    ids[side] = id
    if (standIn && id in teams) continue
    teams[id] = { id, name: participantName(participant, side), score: numberOr(participant.score, 0) }
    teamColor[id] = { ...(parsedColors[id] ?? DEFAULT_COLORS[side]) }
  }
  // A missing side still gets its default colour under its stand-in key, unless a present team owns it.
  for (const side of sides) {
    const key = STAND_IN_KEYS[side]
    if (ids[side] === undefined && !(key in teamColor)) teamColor[key] = { ...DEFAULT_COLORS[side] }
  }

  const id = numberOr(cloud.id, 0)
  const gameId = numberOr(cloud.eventId, 0)
  const period = textOr(cloud.currentPeriod)
  const match: MatchView['match'] = {
    id,
    game_id: gameId,
    now_stage: period,
    stage: period,
    status: numberOr(cloud.status, 0),
    overtime_num: 0,
    team_color: teamColor,
    teams,
    sport: cloud.sport && typeof cloud.sport === 'object' ? cloud.sport : null,
  }
  if (ids.home !== undefined) match.home_team_id = ids.home
  if (ids.guest !== undefined) match.guest_team_id = ids.guest
  return { id, game_id: gameId, match, records: [], stages: {}, syncing: false, stat: null }
}
