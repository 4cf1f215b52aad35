// The figures the window shows: scores, fouls and timeouts per team, period and player, from the
// statistics reply when there is one, else from the legacy records made in this window; the badges, the
// foul colours, the statistics a scorer can press and the order of the players.
import type { SportSchema } from '@/matches'

export const FOUL_KEYS = ['foul', 'tech_foul', 'flagrant_foul'] as const
export const LEGACY_FOUL_KEYS = ['foul', 'tech_foul', 'technical_foul', 'flagrant_foul'] as const
export const LEGACY_POINTS: Readonly<Record<string, number>> = {
  three_shot_sink: 3,
  perimeter_shot_sink: 2,
  free_throw_sink: 1,
}

export interface StatEventType {
  key: string
  name: string
  kind: string
  category: string
  points: number
  extra: boolean
}

export interface StatPlayer {
  entityId: number
  name: string
  number: string
  memberType: string
  isPresent: boolean
  isStarter: boolean
  onCourt: boolean
  points: number
  stats: Record<string, number>
}

export interface StatTeam {
  participantId: number
  score: number
  totals: Record<string, number>
  stageTotals: Record<string, Record<string, number>>
  players: StatPlayer[]
}

export interface LegacyRecord {
  id: number
  event: string
  game_id: number
  match_id: number
  name: string
  team_id: number
  stage: string
  sub_type: 'team'
  player_id: number
  player_number: number
  team_name: string
  role: string
  create_time: string
}

/**
 * A table keyed by texts from the cloud (statistic keys, period codes): without a prototype, a key such as
 * "__proto__" is an entry like any other instead of reaching into every object of the page.
 */
export function dictionary<T>(entries: Iterable<readonly [string, T]> = []): Record<string, T> {
  const table = Object.create(null) as Record<string, T>
  for (const [key, value] of entries) table[key] = value
  return table
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)
const num = (v: unknown): number => {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v
  return typeof n === 'number' && Number.isFinite(n) ? n : 0
}
const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')

function counts(value: unknown): Record<string, number> {
  const result = dictionary<number>()
  if (isObject(value)) for (const [key, n] of Object.entries(value)) result[key] = num(n)
  return result
}

export function eventTypesOf(sport: SportSchema | null | undefined): StatEventType[] {
  const list = sport && Array.isArray(sport.event_types) ? sport.event_types : []
  return list.filter(isObject).map((raw) => ({
    key: text(raw.key),
    name: text(raw.name),
    kind: text(raw.kind),
    category: text(raw.category),
    points: num(raw.points),
    extra: raw.extra === true,
  }))
}

function toStatPlayer(raw: Record<string, unknown>): StatPlayer {
  return {
    entityId: num(raw.entityId),
    name: text(raw.name),
    number: text(raw.number),
    memberType: text(raw.memberType),
    isPresent: raw.isPresent !== false,
    isStarter: raw.isStarter === true,
    onCourt: raw.onCourt === true,
    points: num(raw.points),
    stats: counts(raw.stats),
  }
}

/** The statistics reply's teams, read defensively; anything else gives no teams. */
export function statTeamsOf(stat: unknown): StatTeam[] {
  if (!isObject(stat) || !Array.isArray(stat.teams)) return []
  return stat.teams.filter(isObject).map((raw) => {
    const stageTotals = dictionary<Record<string, number>>()
    if (isObject(raw.stageTotals)) for (const [code, value] of Object.entries(raw.stageTotals)) stageTotals[code] = counts(value)
    return {
      participantId: num(raw.participantId),
      score: num(raw.score),
      totals: counts(raw.totals),
      stageTotals,
      players: Array.isArray(raw.players) ? raw.players.filter(isObject).map(toStatPlayer) : [],
    }
  })
}

export function foulSum(totals: Record<string, number> | undefined): number {
  if (!totals) return 0
  return FOUL_KEYS.reduce((sum, key) => sum + (totals[key] ?? 0), 0)
}

export interface Figure {
  score: number
  fouls: number
  timeouts: number
}

export interface TeamFigures {
  total: Figure
  periods: Record<string, Figure>
}

export interface Analysis {
  home: TeamFigures
  guest: TeamFigures
  players: Record<number, { score: number; fouls: number }>
}

export interface AnalysisInput {
  homeId: number | undefined
  guestId: number | undefined
  periods: readonly string[]
  stat: unknown
  records: readonly LegacyRecord[]
  legacy: boolean
  eventTypes: readonly StatEventType[]
}

const zero = (): Figure => ({ score: 0, fouls: 0, timeouts: 0 })

export function analysis(input: AnalysisInput): Analysis {
  const team = (): TeamFigures => ({
    total: zero(),
    periods: dictionary(input.periods.map((code) => [code, zero()] as const)),
  })
  const result: Analysis = { home: team(), guest: team(), players: {} }
  const sideOf = (id: number): TeamFigures | undefined =>
    id === input.homeId ? result.home : id === input.guestId ? result.guest : undefined

  const teams = statTeamsOf(input.stat)
  if (teams.length > 0) {
    for (const statTeam of teams) {
      const figures = sideOf(statTeam.participantId)
      if (figures) {
        figures.total = { score: statTeam.score, fouls: foulSum(statTeam.totals), timeouts: statTeam.totals.timeout ?? 0 }
        for (const code of input.periods) {
          const totals = statTeam.stageTotals[code]
          figures.periods[code] = { score: 0, fouls: foulSum(totals), timeouts: totals?.timeout ?? 0 }
        }
      }
      for (const player of statTeam.players) {
        result.players[player.entityId] = { score: player.points, fouls: foulSum(player.stats) }
      }
    }
    return result
  }

  const pointsOf = (key: string): number =>
    input.legacy ? (LEGACY_POINTS[key] ?? 0) : (input.eventTypes.find((type) => type.key === key)?.points ?? 0)
  for (const record of input.records) {
    const figures = sideOf(record.team_id)
    if (!figures) continue
    const period = (figures.periods[record.stage] ??= zero())
    const points = pointsOf(record.event)
    const player = record.player_id > 0 ? (result.players[record.player_id] ??= { score: 0, fouls: 0 }) : undefined
    if (points > 0) {
      figures.total.score += points
      period.score += points
      if (player) player.score += points
    } else if ((LEGACY_FOUL_KEYS as readonly string[]).includes(record.event)) {
      figures.total.fouls += 1
      period.fouls += 1
      if (player) player.fouls += 1
    } else if (record.event === 'timeout') {
      figures.total.timeouts += 1
      period.timeouts += 1
    }
  }
  return result
}

/** The foul badge: the team's fouls in the current period (the match total when the period has no figure). */
export function foulBadge(figures: TeamFigures, current: string): number {
  return figures.periods[current]?.fouls ?? figures.total.fouls
}

export function timeoutBadge(figures: TeamFigures, window: readonly string[]): number {
  return window.reduce((sum, code) => sum + (figures.periods[code]?.timeouts ?? 0), 0)
}

/** A player's foul count in grey, then amber at four and red from five. */
export function foulColor(fouls: number): string {
  if (fouls >= 5) return '#E64340'
  if (fouls === 4) return '#F7C223'
  return '#A8ADAD'
}

export interface QuickButton {
  key: string
  title: string
}

const LEGACY_QUICK: QuickButton[] = [
  { key: 'three_shot_sink', title: '+3' },
  { key: 'perimeter_shot_sink', title: '+2' },
  { key: 'free_throw_sink', title: '+1' },
]

export function quickScoreButtons(legacy: boolean, eventTypes: readonly StatEventType[]): QuickButton[] {
  if (legacy) return LEGACY_QUICK
  return eventTypes
    .filter((type) => type.kind === 'stat' && type.points > 0 && !type.extra)
    .sort((a, b) => b.points - a.points)
    .map((type) => ({ key: type.key, title: `+${type.points}` }))
}

export function hasEvent(legacy: boolean, eventTypes: readonly StatEventType[], key: string): boolean {
  return legacy || eventTypes.some((type) => type.key === key)
}

export function isAthlete(player: Pick<StatPlayer, 'memberType'>): boolean {
  return player.memberType === '' || player.memberType === 'athlete'
}

/** What a player may be recorded for: every statistic for athletes, a technical foul for the bench. */
export function proStatEvents(legacy: boolean, eventTypes: readonly StatEventType[], player?: StatPlayer): StatEventType[] {
  if (legacy) return []
  const stats = eventTypes.filter((type) => type.kind === 'stat')
  return player && !isAthlete(player) ? stats.filter((type) => type.key === 'tech_foul') : stats
}

export const MEMBER_TYPES = ['athlete', 'coach', 'assistant_coach', 'leader', 'staff', 'medical', 'other'] as const

const numeric = /^\s*\d+(\.\d+)?\s*$/
const collator = new Intl.Collator('zh-Hans-CN')

/**
 * The order of a team's players: athletes, numbered, on court and present first; then athletes by shirt
 * number and other members by name in Chinese collation.
 */
export function comparePlayers(a: StatPlayer, b: StatPlayer): number {
  const flags: Array<(p: StatPlayer) => boolean> = [isAthlete, (p) => p.number !== '', (p) => p.onCourt, (p) => p.isPresent]
  for (const flag of flags) {
    const d = Number(flag(b)) - Number(flag(a))
    if (d !== 0) return d
  }
  if (isAthlete(a) && isAthlete(b)) {
    if (numeric.test(a.number) && numeric.test(b.number)) return Number(a.number) - Number(b.number)
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0
  }
  return collator.compare(a.name, b.name)
}

export function sortedPlayers(players: readonly StatPlayer[]): StatPlayer[] {
  return [...players].sort(comparePlayers)
}

/** Players already starting besides the given one; the sixth starter needs a confirmation. */
export function otherStarters(players: readonly StatPlayer[], memberId: number): number {
  return players.filter((p) => p.isStarter && p.entityId !== memberId).length
}

/** Another player of the team already wears the trimmed number; a blank number never clashes. */
export function numberTaken(players: readonly StatPlayer[], number: string, exceptId: number): boolean {
  const wanted = number.trim()
  if (wanted === '') return false
  return players.some((p) => p.entityId !== exceptId && p.number.trim() !== '' && p.number.trim() === wanted)
}

const CATEGORY_BACKGROUNDS: Readonly<Record<string, string>> = {
  score: 'linear-gradient(135deg, #5ADAFF 0%, #5468FF 100%)',
  miss: 'linear-gradient(135deg, #9AA7C2 0%, #5A6885 100%)',
  foul: 'linear-gradient(135deg, #FF9A5A 0%, #E05618 100%)',
}

export function categoryBackground(category: string): string {
  return CATEGORY_BACKGROUNDS[category] ?? 'linear-gradient(135deg, #66F771 0%, #14A73E 100%)'
}

/** The role label key of a member type; an unknown type shows as it is. */
export function memberLabelKey(memberType: string): string | null {
  const type = memberType || 'athlete'
  return (MEMBER_TYPES as readonly string[]).includes(type) ? `techstats.member.${type}` : null
}

/** A player's badge: an athlete's shirt number ("—" without one), else the member's role. */
export function playerBadgeText(player: Pick<StatPlayer, 'memberType' | 'number'>, translate: (key: string) => string): string {
  if (isAthlete(player)) return player.number || '—'
  const key = memberLabelKey(player.memberType)
  return key ? translate(key) : player.memberType
}
