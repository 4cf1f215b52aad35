// The competitions manager's views of cloud events, teams and matches, and the bodies it sends back.
import { findSide, SIDE_DEFAULT_NAMES } from './match-view'
import { numberOr, textOr } from './ids'
import type { CloudEvent, CloudMatch, CloudTeam, EventView, MatchRow, MatchRowTeam, Side, TeamView } from './types'

/** The first 10 characters (the date) of a date-time text; "" for anything that is not text. */
export function datePart(value: unknown): string {
  return typeof value === 'string' ? value.slice(0, 10) : ''
}

/**
 * Whether an event's start and end dates are in order: either may be empty (the other is then not
 * checked), only the date part counts, and both on the same day is in order.
 */
export function eventDatesInOrder(start: string, over: string): boolean {
  return !start || !over || datePart(start) <= datePart(over)
}

export function toEventView(event: CloudEvent): EventView {
  return {
    id: numberOr(event.id, 0),
    user_id: 0,
    sports: textOr(event.sportName),
    sport_id: numberOr(event.sportId, 0),
    avatar: textOr(event.cover),
    name: textOr(event.name),
    // The stored short name and co-organiser when the reply carries them: an edit saved without a change
    // must not overwrite them with the name and the organiser.
    short_name: typeof event.shortName === 'string' ? event.shortName : textOr(event.name),
    start_date: datePart(event.startTime),
    over_date: datePart(event.endTime),
    intro: textOr(event.intro),
    organizers: textOr(event.organizerName),
    organizer: typeof event.coOrganizer === 'string' ? event.coOrganizer : textOr(event.organizerName),
    type: 0,
    status: numberOr(event.status, 0),
    teams: [],
    matchs: [],
  }
}

export function toTeamView(team: CloudTeam): TeamView {
  return {
    id: numberOr(team.id, 0),
    name: textOr(team.name),
    short_name: textOr(team.shortName),
    avatar: textOr(team.avatar),
    intro: '',
  }
}

function pad2(n: number): string {
  return String(n).padStart(2, '0')
}

/**
 * "2025-06-01 19:30:00" read as local time, in whole Unix seconds; undefined when it does not parse. A date
 * with no clock part is local midnight too: the engine would read that one form alone as UTC, which moves
 * the match to another hour, or to the day before west of Greenwich.
 */
export function localStartSeconds(startTime: unknown): number | undefined {
  if (typeof startTime !== 'string' || startTime.trim() === '') return undefined
  const text = startTime.trim()
  const ms = new Date(/^\d{4}-\d{2}-\d{2}$/.test(text) ? `${text}T00:00:00` : text.replace(' ', 'T')).getTime()
  return Number.isFinite(ms) ? Math.floor(ms / 1000) : undefined
}

export function toMatchRow(cloud: CloudMatch): MatchRow {
  const teams: Record<number, MatchRowTeam> = {}
  const row: MatchRow = {
    id: numberOr(cloud.id, 0),
    now_stage: textOr(cloud.currentPeriod) || 'Q-1',
    overtime_num: 0,
    team_color: {},
    teams,
    stage: textOr(cloud.stage),
    game_id: numberOr(cloud.eventId, 0),
    place: textOr(cloud.place),
    start_date: datePart(cloud.startTime),
    start_hour: '',
    status: numberOr(cloud.status, 0),
  }
  const sides: Side[] = ['home', 'guest']
  for (const side of sides) {
    const participant = findSide(cloud, side)
    if (!participant) continue
    const teamId = numberOr(participant.participantId, 0)
    if (side === 'home') row.home_team_id = teamId
    else row.guest_team_id = teamId
    if (teamId !== 0) {
      teams[teamId] = {
        id: teamId,
        name: participant.nameSnapshot || participant.participantName || SIDE_DEFAULT_NAMES[side],
        avatar: textOr(participant.avatarSnapshot),
      }
    }
  }
  const seconds = localStartSeconds(cloud.startTime)
  if (seconds !== undefined) {
    const at = new Date(seconds * 1000)
    row.start_time = seconds
    row.start_date = `${at.getFullYear()}-${pad2(at.getMonth() + 1)}-${pad2(at.getDate())}`
    row.start_hour = `${pad2(at.getHours())}:${pad2(at.getMinutes())}`
  }
  return row
}

/** Puts the event's own team records (name, short name, logo) into its matches' team entries. */
export function linkTeams(matches: MatchRow[], teams: TeamView[]): MatchRow[] {
  const byId = new Map(teams.map((team) => [team.id, team]))
  return matches.map((match) => {
    const linked = { ...match, teams: { ...match.teams } }
    for (const id of [match.home_team_id, match.guest_team_id]) {
      if (id === undefined) continue
      const team = byId.get(Number(id))
      if (team) linked.teams[team.id] = { id: team.id, name: team.name, avatar: team.avatar, short_name: team.short_name }
    }
    return linked
  })
}

export interface EventForm {
  name: string
  short_name: string
  avatar: string
  sport_id: number | undefined
  start_date: string
  over_date: string
  intro: string
  organizers: string
  organizer: string
}

function dateBound(date: string, time: string): string | undefined {
  if (!date) return undefined
  return date.length > 10 ? date : `${date} ${time}`
}

/** The create and edit body; the start date opens at midnight and the end date closes at its last second. */
export function eventBody(form: EventForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    sportId: form.sport_id ?? 0,
    name: form.name,
    shortName: form.short_name,
    cover: form.avatar,
    intro: form.intro,
    organizer: form.organizers,
    coOrganizer: form.organizer,
    participantType: 'team',
  }
  const start = dateBound(form.start_date, '00:00:00')
  const end = dateBound(form.over_date, '23:59:59')
  if (start !== undefined) body.startTime = start
  if (end !== undefined) body.endTime = end
  return body
}

export interface MatchForm {
  start_date: string
  start_hour: string
  stage: string
  place: string
}

export function matchStartTime(date: string, hour: string): string {
  return `${date} ${hour}:00`
}

export function matchBody(form: MatchForm): { stage: string; place: string; startTime: string } {
  return { stage: form.stage, place: form.place, startTime: matchStartTime(form.start_date, form.start_hour) }
}

/** The two-line start shown on a match bar; a match without a start shows its date texts or "-". */
export function matchBarStart(row: Pick<MatchRow, 'start_time' | 'start_date' | 'start_hour'>): { date: string; time: string } {
  if (row.start_time !== undefined) {
    const at = new Date(row.start_time * 1000)
    return {
      date: `${pad2(at.getFullYear() % 100)}/${pad2(at.getMonth() + 1)}/${pad2(at.getDate())}`,
      time: `${pad2(at.getHours())}:${pad2(at.getMinutes())}`,
    }
  }
  return { date: row.start_date || '-', time: row.start_hour || '-' }
}

/** The catalogue key of a match's status tag: not started, in progress, or ended (anything else). */
export function matchStatusKey(status: number): string {
  if (status === 0) return 'games.bar.notStarted'
  if (status === 1) return 'games.bar.inProgress'
  return 'games.bar.ended'
}
