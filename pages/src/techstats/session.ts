// The window's life: which match it opens on, the room messages it follows, and the mode kept in page
// storage. Listeners are registered (and their registration awaited) before the window asks for the
// current match, so the answer to its own question cannot be missed.
import {
  getStoredMatchId,
  onCurrentMatchChanged,
  onDirectorMatchMessage,
  onMatchDataChanged,
  ownedListener,
  parseTeamColor,
  queryCurrentMatch,
  type MatchDataChange,
  type TeamColorMap,
} from '@/matches'
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'
import type { CurrentMatchInfo } from './match-store'
import { useCurrentMatchInfo } from './match-store'
import { useTechStatsSubscribe } from './subscribe-store'

export const MODE_KEY = 'velko.techstats.mode'
export type Mode = 'basic' | 'pro' | 'subscribe'

export function readMode(): Mode {
  try {
    const value = localStorage.getItem(MODE_KEY)
    return value === 'pro' || value === 'subscribe' ? value : 'basic'
  } catch {
    return 'basic'
  }
}

export function storeMode(mode: Mode): void {
  try {
    localStorage.setItem(MODE_KEY, mode)
  } catch {
    // The mode lasts as long as the window.
  }
}

const positive = (value: unknown): number => {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  return typeof n === 'number' && Number.isFinite(n) && n > 0 ? Math.trunc(n) : 0
}

type Data = Record<string, unknown>

/** Colours relayed from the room: JSON text or an object; every colour must be one the engine accepts. */
export function roomTeamColors(raw: unknown): TeamColorMap {
  if (typeof raw === 'string') return parseTeamColor(raw)
  if (raw && typeof raw === 'object' && !Array.isArray(raw)) return parseTeamColor(JSON.stringify(raw))
  return {}
}

/** Applies one relayed cloud room message to the window's match. */
export async function followRoomMessage(
  type: string,
  raw: unknown,
  matches: CurrentMatchInfo,
  subscription: ReturnType<typeof useTechStatsSubscribe>,
): Promise<void> {
  const data: Data = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Data) : {}
  const matchId = positive(data.match_id) || positive(data.matchId)
  const forLoaded = matchId > 0 && matchId === matches.id
  switch (type) {
    case 'syncMatchToView': {
      const room = subscription.active
      const viewId = positive(data.view_id) || positive(data.viewId)
      if (!room || viewId !== room.roomId) return
      if (matchId > 0) await matches.changeCurrentMatch(matchId).catch(() => undefined)
      await subscription.refreshActive()
      return
    }
    case 'changeMatchStage':
      // A stage message without a stage says nothing about where the match is.
      if (forLoaded && typeof data.stage === 'string' && data.stage.trim() !== '') matches.changeStage(data.stage)
      return
    case 'addMatchRecord':
    case 'delMatchRecord':
    case 'updateMatchPlayer':
      if (!forLoaded) return
      if (matches.legacy) await matches.reloadCurrentMatch().catch(() => undefined)
      else await matches.refreshStat()
      return
    case 'changeMatchTeamColor': {
      if (!forLoaded) return
      const colors = roomTeamColors(data.team_color ?? data.teamColor)
      if (Object.keys(colors).length > 0) matches.changeTeamColor(colors)
      return
    }
    default:
  }
}

/**
 * Takes up a change another window announced. Only the competitions manager's end of a match is news
 * here: the window's own changes and the director's reach it through the cloud room as well.
 */
export function followMatchChange(change: MatchDataChange | null, matches: CurrentMatchInfo): void {
  if (change?.kind !== 'status') return
  const matchId = positive(change.matchId)
  const status = change.status
  if (matchId > 0 && matchId === matches.id && typeof status === 'number' && [0, 1, 2, 3].includes(status)) {
    matches.changeStatus(status)
  }
}

async function liveInitMatchId(): Promise<number> {
  const live = await cloudApi.get<Data>(apiPaths.live.init, { showErrorMessage: false })
  return positive(live && typeof live === 'object' ? live.match_id : 0)
}

/**
 * Opens the window on its match and starts following other windows. Resolves with the function that
 * stops following; the caller runs it when the window closes.
 */
export async function openSession(options: { mode: () => Mode; toBasic: () => void }): Promise<() => void> {
  const matches = useCurrentMatchInfo()
  const subscription = useTechStatsSubscribe()
  const load = async (matchId: number) => {
    if (matchId <= 0) return
    if (matchId === matches.id) await matches.reloadCurrentMatch()
    else await matches.changeCurrentMatch(matchId)
  }
  const registrations = [
    onCurrentMatchChanged((payload) => void load(positive(payload?.matchId)).catch(() => undefined)),
    onDirectorMatchMessage((message) =>
      void followRoomMessage(String(message?.type ?? ''), message?.data, matches, subscription).catch(() => undefined),
    ),
    onMatchDataChanged((change) => followMatchChange(change, matches)),
  ]
  const disposers = registrations.map(ownedListener)
  const stop = () => disposers.forEach((dispose) => dispose())
  try {
    await Promise.all(registrations)
  } catch {
    // A listener that could not be registered leaves the window to what its own search finds.
  }
  // The search for the match is read again as a whole when it fails: which match, then the match.
  await matches.openMatch(async () => {
    const stored = getStoredMatchId()
    if (stored > 0) return stored
    await queryCurrentMatch().catch(() => undefined)
    return liveInitMatchId()
  })
  try {
    if (options.mode() === 'subscribe' && (await subscription.restoreSaved()) === 'failed') options.toBasic()
  } catch {
    // The subscription's own failures are told by the store.
  }
  return stop
}

/** The camera permission; a failed read rejects: it is not "not allowed". */
export async function cameraPermission(): Promise<{ allowed: boolean; certified: boolean }> {
  const reply = await cloudApi.get<Data>(apiPaths.remote.cameraPermission, { showErrorMessage: false })
  return { allowed: reply?.allowed === true, certified: reply?.certified === true }
}
