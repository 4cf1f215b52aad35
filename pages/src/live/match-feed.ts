// The current match on the broadcast: read from the cloud, turned into the score bar's data and pushed to
// the console. Each push takes a refresh number; a push overtaken by a newer one is dropped, so older
// match data never lands after newer data.
import type { LiveMatchModule, LiveRest } from './deps'
import { resolveFileAddress, type ImageInliner } from './images'
import type { BroadcastState } from './state'
import { isRecord, toNumber, toPositiveInt, type DirectorAction, type JsonRecord, type MatchUpdateData } from './types'

export interface TeamRead {
  id?: number
  name: string
  short_name: string
  avatar?: string
  score: number
  color: string
  text_color: string
}

export interface MatchRead {
  id: number
  home: TeamRead
  guest: TeamRead
  now_stage: string
  records?: JsonRecord[]
}

const teamDefaults = {
  home: { label: '主队', key: 0, color: '#ffffff', text_color: '#000000' },
  guest: { label: '客队', key: 1, color: '#006EFF', text_color: '#ffffff' },
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

/** The cloud match as the score bar reads it: teams by side with names, avatars, scores and colours. */
export function readMatch(raw: JsonRecord, parseTeamColor: LiveMatchModule['parseTeamColor']): MatchRead {
  const participants = Array.isArray(raw.participants) ? raw.participants.filter(isRecord) : []
  const colors = parseTeamColor(raw.teamColor)
  const team = (side: 'home' | 'guest'): TeamRead => {
    const defaults = teamDefaults[side]
    const participant = participants.find((p) => p.side === side)
    const id = participant ? toNumber(participant.participantId) : undefined
    const label = text(participant?.nameSnapshot) || text(participant?.participantName) || defaults.label
    const color = colors[String(id ?? defaults.key)]
    return {
      id,
      name: label,
      short_name: label,
      avatar: text(participant?.avatarSnapshot) || undefined,
      score: toNumber(participant?.score) ?? 0,
      color: color?.color ?? defaults.color,
      text_color: color?.text_color ?? defaults.text_color,
    }
  }
  return {
    id: toNumber(raw.id) ?? 0,
    home: team('home'),
    guest: team('guest'),
    now_stage: text(raw.currentPeriod),
  }
}

const recordPoints: Record<string, number> = { free_throw_sink: 1, perimeter_shot_sink: 2, three_shot_sink: 3 }
const foulKinds = ['foul', 'technical_foul', 'flagrant_foul']
const statFoulKinds = ['foul', 'tech_foul', 'flagrant_foul']

function isUndoRecord(record: JsonRecord): boolean {
  return [record.undoId, record.undo_id, record.undoOf, record.undo_of].some((v) => (toNumber(v) ?? 0) !== 0)
}

function statTeamFor(match: MatchRead, side: 'home' | 'guest', statTeams: JsonRecord[]): JsonRecord | undefined {
  const id = match[side].id
  if (id !== undefined) return statTeams.find((team) => toNumber(team.participantId) === id)
  return statTeams.find((team) => team.side === side)
}

/** The score bar's data from a match and its statistics; `stage` is the label already chosen. */
export function buildMatchUpdateData(
  match: MatchRead,
  statTeams: JsonRecord[],
  stage: string,
  logos: { home?: string; guest?: string },
): MatchUpdateData {
  const scores = { home: 0, guest: 0 }
  const fouls = { home: 0, guest: 0 }
  if (match.records && match.records.length > 0) {
    for (const record of match.records) {
      if (isUndoRecord(record)) continue
      const kind = text(record.statType ?? record.stat_type)
      const teamId = toNumber(record.team_id ?? record.entityId ?? record.entity_id)
      const side = teamId !== undefined && teamId === match.home.id ? 'home' : 'guest'
      if (recordPoints[kind]) scores[side] += recordPoints[kind]
      if (foulKinds.includes(kind) && text(record.period) === match.now_stage) fouls[side] += 1
    }
  } else {
    for (const side of ['home', 'guest'] as const) {
      const statTeam = statTeamFor(match, side, statTeams)
      scores[side] = toNumber(statTeam?.score) ?? match[side].score ?? 0
      // The score bar shows what the scorer's foul badge shows: this period's fouls of all three kinds.
      const period = isRecord(statTeam?.stageTotals) ? statTeam.stageTotals[match.now_stage] : undefined
      fouls[side] = isRecord(period) ? statFoulKinds.reduce((sum, key) => sum + (toNumber(period[key]) ?? 0), 0) : 0
    }
  }
  const data: MatchUpdateData = {
    home_score: String(Math.trunc(scores.home)),
    guest_score: String(Math.trunc(scores.guest)),
    home_fouls: fouls.home,
    guest_fouls: fouls.guest,
  }
  const optional: Array<[keyof MatchUpdateData, string | undefined]> = [
    ['home_name', match.home.short_name || match.home.name],
    ['guest_name', match.guest.short_name || match.guest.name],
    ['home_logo', logos.home],
    ['guest_logo', logos.guest],
    ['home_color', match.home.color],
    ['guest_color', match.guest.color],
    ['home_text_color', match.home.text_color],
    ['guest_text_color', match.guest.text_color],
    ['stage', stage],
  ]
  for (const [key, value] of optional) if (value) (data as unknown as JsonRecord)[key] = value
  return data
}

export interface MatchFeedDeps {
  state: BroadcastState
  rest: LiveRest
  match: LiveMatchModule
  inliner: ImageInliner
  fileOrigin: string
  send(action: DirectorAction): Promise<unknown>
}

export interface MatchFeed {
  /** Makes a match current and pushes it, unless it is already current and pushed. */
  follow(id: unknown): Promise<void>
  push(): Promise<void>
}

/**
 * The stage a match moved to, as the score bar shows it. A scorekeeper window and the live room both move
 * the stage; one rule for both keeps the bar from reading differently depending on where the change came
 * from. A code the period table does not know (a sport's own period) is shown as it is rather than not at all.
 */
export function setStageOverride(state: BroadcastState, match: Pick<LiveMatchModule, 'periodLabel'>, matchId: number, stage: unknown): void {
  if (typeof stage !== 'string' || stage === '') return
  state.stageOverride = { matchId, label: match.periodLabel(stage) || stage }
}

export function createMatchFeed(deps: MatchFeedDeps): MatchFeed {
  const { state } = deps

  async function logo(avatar: string | undefined): Promise<string | undefined> {
    const address = resolveFileAddress(avatar, deps.fileOrigin)
    return address ? deps.inliner.inline(address) : undefined
  }

  async function push(): Promise<void> {
    const matchId = state.currentMatchId
    if (matchId === undefined) return
    const refresh = ++state.matchRefresh
    try {
      const notRead = Symbol('not read')
      const [raw, stat] = await Promise.all([
        deps.rest.get<JsonRecord>(`/user/match/${matchId}`, { quiet: true }),
        deps.rest.get<JsonRecord>(`/user/match/stat?matchId=${matchId}`, { quiet: true }).catch(() => notRead),
      ])
      const match = readMatch(isRecord(raw) ? raw : {}, deps.match.parseTeamColor)
      // Statistics that could not be read are not zero fouls: a bar already showing this match keeps its
      // figures until the next change pushes again. A match new to the bar is shown with its own score.
      const figuresFromStat = !match.records || match.records.length === 0
      if (stat === notRead && figuresFromStat && state.lastPushedMatchId === matchId) return
      const statTeams = isRecord(stat) && Array.isArray(stat.teams) ? stat.teams.filter(isRecord) : []
      const override = state.stageOverride
      const stage = override && override.matchId === matchId ? override.label : deps.match.periodLabel(match.now_stage)
      const [home, guest] = await Promise.all([logo(match.home.avatar), logo(match.guest.avatar)])
      if (refresh !== state.matchRefresh) return
      const data = buildMatchUpdateData(match, statTeams, stage, { home, guest })
      await deps.send({ cmd: 'match_update', data })
      if (refresh === state.matchRefresh) state.lastPushedMatchId = matchId
    } catch {
      // A failed refresh leaves the console's score bar as it was; the next change pushes again.
    }
  }

  return {
    async follow(id) {
      const matchId = toPositiveInt(id)
      if (matchId === undefined) return
      if (state.currentMatchId === matchId && state.lastPushedMatchId === matchId) return
      state.currentMatchId = matchId
      await push()
    },
    push,
  }
}
