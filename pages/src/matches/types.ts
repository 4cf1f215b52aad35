// The cloud's match records and the views the pages build from them.

export type Side = 'home' | 'guest'

export interface CloudParticipant {
  /** The participant link's own id (what "change a side" sends back). */
  id?: number
  side?: string
  participantId?: number
  participantName?: string
  nameSnapshot?: string
  avatarSnapshot?: string
  score?: number
}

export interface SportSchema {
  sport_key?: string
  sport_name?: string
  has_stat_schema?: boolean
  event_types?: unknown[]
  periods?: unknown[]
  [key: string]: unknown
}

export interface CloudMatch {
  id: number
  eventId?: number
  startTime?: string | null
  currentPeriod?: string | null
  stage?: string | null
  place?: string | null
  status?: number | null
  participants?: CloudParticipant[] | null
  teamColor?: string | null
  sport?: SportSchema | null
}

export interface TeamColor {
  color: string
  text_color: string
}

/** Participant id → colours. */
export type TeamColorMap = Record<number, TeamColor>

export interface MatchViewTeam {
  id: number
  name: string
  score: number
}

export interface MatchViewMatch {
  id: number
  game_id: number
  now_stage: string
  stage: string
  status: number
  home_team_id?: number
  guest_team_id?: number
  overtime_num: number
  team_color: TeamColorMap
  teams: Record<number, MatchViewTeam>
  sport: SportSchema | null
}

export interface MatchView {
  id: number
  game_id: number
  match: MatchViewMatch
  records: unknown[]
  stages: Record<string, unknown>
  syncing: boolean
  stat: unknown
}

export interface CloudEvent {
  id: number
  name?: string | null
  sportId?: number | null
  sportName?: string | null
  cover?: string | null
  startTime?: string | null
  endTime?: string | null
  intro?: string | null
  organizerName?: string | null
  /** Carried by the list reply; an edit sends back what is stored. */
  shortName?: string | null
  coOrganizer?: string | null
  status?: number | null
}

export interface TeamView {
  id: number
  name: string
  short_name: string
  avatar: string
  intro: string
}

export interface MatchRowTeam {
  id: number
  name: string
  avatar: string
  short_name?: string
}

export interface MatchRow {
  id: number
  now_stage: string
  home_team_id?: number
  guest_team_id?: number
  overtime_num: number
  team_color: TeamColorMap
  teams: Record<number, MatchRowTeam>
  stage: string
  game_id: number
  place: string
  start_time?: number
  start_date: string
  start_hour: string
  status: number
}

export interface EventView {
  id: number
  user_id: number
  sports: string
  sport_id: number
  avatar: string
  name: string
  short_name: string
  start_date: string
  over_date: string
  intro: string
  /** 主办方, sent as "organizer". */
  organizers: string
  /** 承办方, sent as "coOrganizer". */
  organizer: string
  type: number
  status: number
  teams: TeamView[]
  matchs: MatchRow[]
}

export interface CloudTeam {
  id: number
  name?: string | null
  shortName?: string | null
  avatar?: string | null
}
