// The console's statistics shortcut keys: a score or a foul for one side, or undoing the last record, on
// a match that still takes them.
import { toldByClient } from '@/cloud/api'
import { newestRecord, pressRefusalOf } from '@/matches'
import type { LiveDeps } from './deps'
import type { BroadcastState } from './state'
import { isRecord, toNumber, type JsonRecord } from './types'

// Catalogue keys of the toasts.
export const shortcutTexts = {
  noMatch: 'live.shortcut.noMatch',
  nothingToUndo: 'live.shortcut.nothingToUndo',
  notStarted: 'live.shortcut.notStarted',
  notConfigured: 'live.shortcut.notConfigured',
  failed: 'live.shortcut.failed',
}

// Maps: the action comes from outside, and a name like "constructor" must find nothing.
const plainKeys = new Map([
  ['foul', 'foul'],
  ['score1', 'free_throw_sink'],
  ['score2', 'perimeter_shot_sink'],
  ['score3', 'three_shot_sink'],
])
const shortcutPoints = new Map([
  ['score1', 1],
  ['score2', 2],
  ['score3', 3],
])

/** The statistics key a shortcut records, from the sport's schema when it has one. */
export function statKeyFor(action: string, sport: unknown): string | undefined {
  // A sport without a key scores the legacy way.
  if (!isRecord(sport) || typeof sport.sport_key !== 'string' || sport.sport_key === '') return plainKeys.get(action)
  const eventTypes = Array.isArray(sport.event_types) ? sport.event_types.filter(isRecord) : []
  const keyOf = (type: JsonRecord) => (typeof type.key === 'string' ? type.key : undefined)
  if (action === 'foul') {
    const defined = new Set(eventTypes.map(keyOf))
    return ['foul', 'tech_foul', 'technical_foul', 'flagrant_foul'].find((key) => defined.has(key))
  }
  const points = shortcutPoints.get(action)
  if (points === undefined) return undefined
  const match = eventTypes.find(
    (type) => type.kind === 'stat' && !type.extra && toNumber(type.points) === points,
  )
  return match ? keyOf(match) : undefined
}

export async function handleStatsShortcut(deps: LiveDeps, state: BroadcastState, data: JsonRecord): Promise<void> {
  const matchId = state.currentMatchId
  if (matchId === undefined) {
    deps.ui.toast('warning', deps.ui.t(shortcutTexts.noMatch))
    return
  }
  try {
    const view = await deps.match.getMatchView(matchId)
    const match = isRecord(view.match) ? view.match : view
    // The statistics window's own rule: an ended or cancelled match takes no record and loses none.
    const refusal = pressRefusalOf(match.status)
    if (refusal !== undefined) {
      deps.ui.toast('warning', deps.ui.t(refusal))
      return
    }
    if (data.action === 'undo') {
      // The newest by time and id, as the statistics window's undo chooses it, not the list's last entry.
      const newest = newestRecord(await deps.match.listMatchRecords(matchId))
      if (newest) {
        await deps.match.deleteMatchRecord({ rid: newest.id })
        await deps.match.notifyMatchDataChanged({ matchId, kind: 'undo', source: 'director' })
        return
      }
      deps.ui.toast('warning', deps.ui.t(shortcutTexts.nothingToUndo))
      return
    }
    const period = typeof match.now_stage === 'string' ? match.now_stage : ''
    if (period === 'R-0') {
      deps.ui.toast('warning', deps.ui.t(shortcutTexts.notStarted))
      return
    }
    const statType = statKeyFor(String(data.action ?? ''), match.sport)
    if (!statType) {
      deps.ui.toast('warning', deps.ui.t(shortcutTexts.notConfigured))
      return
    }
    const entityId = data.side === 'guest' ? match.guest_team_id : match.home_team_id
    await deps.match.postMatchRecord({ matchId, entityType: 'team', entityId, statType, value: 1, period })
    await deps.match.notifyMatchDataChanged({ matchId, kind: 'record', source: 'director' })
  } catch (error) {
    // Filing and removing a record are not quiet: a failure the client showed is told once.
    if (!toldByClient(error)) deps.ui.toast('error', deps.ui.t(shortcutTexts.failed))
  }
}
