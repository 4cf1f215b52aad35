// The match this window scores: loaded from the cloud, its figures worked out, and every change written to
// the cloud first and then announced to the other windows (the live director redraws the score bar on
// it). Each press waits its turn (`match-presses.ts`) with the match and period it was pressed in, so a
// reply that comes back after the window moved to another match never lands on, nor is announced for,
// the wrong one.
import { defineStore } from 'pinia'
import { computed, reactive, ref } from 'vue'
import { toldByClient } from '@/cloud/api'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import {
  countedRecords,
  deleteMatchRecord,
  getMatchStat,
  getMatchView,
  newestRecord,
  notifyMatchDataChanged,
  postMatchRecord,
  readMatchRecordList,
  saveMatchColor,
  saveMatchStage,
  setMatchPlayerStatus,
  substituteMatchPlayer,
  type MatchChangeKind,
  type MatchRecord,
  type MatchView,
  type MatchViewMatch,
  type TeamColor,
  type TeamColorMap,
  closedStatusOf,
  periodLabel as periodLabelOf,
} from '@/matches'
import { currentLocale, t } from '@/shell/catalogue'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { toast } from '@/shell/toast'
import {
  analysis,
  eventTypesOf,
  hasEvent as hasEventIn,
  quickScoreButtons,
  statTeamsOf,
  type LegacyRecord,
} from './figures'
import {
  englishStageName,
  firstPlayingName,
  hasStarted,
  isLegacySport,
  neighbourStage,
  stageLabel as labelOf,
  stageNameMap,
  stageTokens as tokensOf,
  timeoutPeriods,
  timeoutStageKeys,
  WARM_UP,
} from './periods'
import { createMatchPresses } from './match-presses'
import type { PressedEntity } from './press-queue'

export type Side = 'home' | 'guest'

export const TEAM_COLORS: readonly TeamColor[] = [
  ['#000000', '#ffffff'],
  ['#ffffff', '#000000'],
  ['#ff0000', '#ffffff'],
  ['#2c57e4', '#ffffff'],
  ['#aa00ff', '#ffffff'],
  ['#004400', '#ffffff'],
  ['#5555ff', '#ffffff'],
  ['#55007f', '#ffffff'],
  ['#ff6702', '#ffffff'],
  ['#ffca0b', '#000000'],
  ['#3ae4e4', '#ffffff'],
  ['#e42dbd', '#ffffff'],
  ['#ffff00', '#000000'],
  ['#006899', '#ffffff'],
  ['#aa0000', '#ffffff'],
  ['#989898', '#ffffff'],
  ['#10295f', '#ffffff'],
  ['#00aa00', '#ffffff'],
  ['#882e04', '#ffffff'],
  ['#02a298', '#ffffff'],
].map(([color, text_color]) => ({ color, text_color }))

function placeholder(): MatchViewMatch {
  return {
    id: 0,
    game_id: 0,
    now_stage: 'Q-1',
    stage: 'Q-1',
    status: 0,
    home_team_id: 0,
    guest_team_id: 1,
    overtime_num: 0,
    team_color: { 0: { color: '#ffffff', text_color: '#000000' }, 1: { color: '#006EFF', text_color: '#ffffff' } },
    teams: { 0: { id: 0, name: '主队', score: 0 }, 1: { id: 1, name: '客队', score: 0 } },
    sport: null,
  }
}

class Superseded extends Error {
  constructor() {
    super('a newer match load was requested')
  }
}

export const useCurrentMatchInfo = defineStore('currentMatchInfo', () => {
  const id = ref(0)
  const game_id = ref(0)
  const match = ref<MatchViewMatch>(placeholder())
  const records = ref<LegacyRecord[]>([])
  const stages = ref<Record<string, unknown>>({})
  const stat = ref<unknown>(null)
  // The match read and the statistics read: a match or figures that could not be read are not "no match" nor
  // zeros. A failed read keeps what is shown and the window says it could not be read, with `readAgain`.
  const matchRead = createReadTracker(reactive(unreadStatus()))
  const statRead = createReadTracker(reactive(unreadStatus()))
  // What reading the match again does: the newest load asked for, or the window's search for its match.
  let readAgainWork: () => Promise<unknown> = () => Promise.resolve()
  // The match whose figures `stat` holds (0: none).
  let statOfMatch = 0

  const sport = computed(() => match.value.sport)
  const legacy = computed(() => isLegacySport(sport.value))
  const eventTypes = computed(() => eventTypesOf(sport.value))
  const period = computed(() => match.value.now_stage || '')
  const tokens = computed(() => tokensOf(sport.value, period.value))
  const names = computed(() => stageNameMap(tokens.value))
  // Period names are the cloud's Chinese labels; the English interface shows the codes' short forms.
  const shownName = (code: string, chinese: string) => (currentLocale() === 'en' ? englishStageName(code, chinese) : chinese)
  const label = computed(() => shownName(period.value, labelOf(period.value, names.value, legacy.value)))
  /** A period's name as the interface language shows it (history rows, confirmations). */
  const periodName = (code: string) => shownName(code, names.value[code] || periodLabelOf(code) || code)
  const started = computed(() => hasStarted(period.value))
  const startName = computed(
    () => shownName(tokens.value[1] ?? '', firstPlayingName(tokens.value, names.value)) || t('techstats.firstStage'),
  )
  const quickRecordVisible = computed(
    () => id.value > 0 && (legacy.value || (sport.value?.has_stat_schema === true && eventTypes.value.length > 0)),
  )
  const hid = computed(() => match.value.home_team_id)
  const gid = computed(() => match.value.guest_team_id)
  const quickButtons = computed(() => quickScoreButtons(legacy.value, eventTypes.value))
  const statTeams = computed(() => statTeamsOf(stat.value))
  const figurePeriods = computed(() => {
    const list = legacy.value ? tokensOf(null) : [WARM_UP, ...timeoutPeriods(sport.value)]
    return period.value && !list.includes(period.value) ? [...list, period.value] : list
  })
  const figures = computed(() =>
    analysis({
      homeId: hid.value,
      guestId: gid.value,
      periods: figurePeriods.value,
      stat: stat.value,
      records: records.value,
      legacy: legacy.value,
      eventTypes: eventTypes.value,
    }),
  )
  const timeoutWindow = computed(() =>
    legacy.value ? [period.value] : timeoutStageKeys(period.value, timeoutPeriods(sport.value)),
  )
  const shownStatus = () => (id.value > 0 ? match.value.status : 0)
  const closedStatus = computed(() => closedStatusOf(shownStatus()))
  const presses = createMatchPresses({
    current: () => ({ matchId: id.value, period: period.value }),
    status: shownStatus,
  })
  const admitsPress = presses.admitsPress

  function teamIdOf(side: Side): number | undefined {
    return side === 'home' ? hid.value : gid.value
  }

  function teamDisplayName(teamId: number | undefined): string {
    if (teamId === undefined) return ''
    const team = match.value.teams[teamId] as { name?: string; short_name?: string } | undefined
    return team?.short_name || team?.name || ''
  }

  function teamColorOf(teamId: number | undefined): TeamColor {
    const entry = teamId === undefined ? undefined : match.value.team_color[teamId]
    if (entry?.color) return entry
    return teamId !== undefined && teamId === gid.value
      ? { color: '#000000', text_color: '#ffffff' }
      : { color: '#ffffff', text_color: '#000000' }
  }

  function hasEvent(key: string): boolean {
    return hasEventIn(legacy.value, eventTypes.value, key)
  }

  function announce(kind: MatchChangeKind, matchId: number, stage?: string): Promise<void> {
    const change = { matchId, kind, source: 'scorekeeper' as const }
    return notifyMatchDataChanged(kind === 'stage' ? { ...change, stage: stage ?? '' } : change)
  }

  // Reloads the match after a press that may have changed its status in the cloud (a start): the
  // competitions manager lists the status, so a change is announced to it.
  async function reloadAfterPress(matchId: number): Promise<void> {
    const before = id.value === matchId ? match.value.status : undefined
    await reloadCurrentMatch().catch(() => undefined)
    if (id.value !== matchId || before === undefined || match.value.status === before) return
    await notifyMatchDataChanged({ matchId, kind: 'status', source: 'scorekeeper', status: match.value.status })
  }

  function dataFill(view: MatchView): void {
    const sameMatch = view.id === id.value && view.id > 0
    const next = { ...view.match }
    if (!isLegacySport(next.sport) && !next.now_stage) {
      next.now_stage = WARM_UP
      next.stage = WARM_UP
    }
    game_id.value = view.game_id
    match.value = next
    id.value = view.id
    // Another match's figures are not read yet, whatever the last match's read came to.
    if (!sameMatch) statRead.forget()
    // Records made here are the figures of a legacy match: reloading the same match must not lose them.
    if (!sameMatch) records.value = (Array.isArray(view.records) ? view.records : []) as LegacyRecord[]
    stages.value = view.stages ?? {}
    // The same match's figures stay until its next statistics read answers.
    if (view.stat || !sameMatch) stat.value = view.stat ?? null
  }

  async function refreshStat(): Promise<void> {
    const matchId = id.value
    if (!matchId) {
      statRead.forget()
      stat.value = null
      return
    }
    await statRead.run(
      () => getMatchStat(matchId),
      (reply) => {
        if (matchId !== id.value) return
        stat.value = reply ?? null
        statOfMatch = matchId
      },
      () => {
        // Figures that could not be read again are not zeros: the match's last figures stay; another
        // match's are not shown for this one.
        if (matchId === id.value && statOfMatch !== matchId) stat.value = null
      },
    )
  }

  /** Loads a match; only the most recently requested load is applied, an older one rejects. */
  async function changeCurrentMatch(matchId: number): Promise<MatchView> {
    readAgainWork = () => changeCurrentMatch(matchId)
    let view: MatchView | null = null
    let failure: unknown
    const outcome = await matchRead.run(
      () => getMatchView(matchId),
      (read) => {
        view = read
        dataFill(read)
      },
      (error) => (failure = error),
    )
    if (outcome === 'overtaken') throw new Superseded()
    if (outcome === 'failed' || view === null) throw failure
    await refreshStat()
    return view
  }

  function reloadCurrentMatch(): Promise<MatchView> {
    return changeCurrentMatch(id.value)
  }

  /**
   * The window's search for its match: `find` reads which match to show (0: none) and that match is loaded.
   * When the search fails, or finds none, while a match another window announced meanwhile is shown or
   * being read, that one stands; otherwise the window says it could not read its match, or that there is none.
   */
  async function openMatch(find: () => Promise<number>): Promise<void> {
    const search = () => openMatch(find)
    readAgainWork = search
    let matchId: number
    try {
      matchId = await find()
    } catch (error) {
      if (id.value === 0 && !matchRead.status.reading) await matchRead.run(() => Promise.reject(error), () => undefined)
      return
    }
    if (matchId > 0) {
      await changeCurrentMatch(matchId).catch(() => undefined)
    } else if (id.value === 0 && !matchRead.status.reading) {
      await knownNone()
    }
  }

  /** Reads again what could not be read: the match (or the search for it) when that failed, else the figures. */
  async function readAgain(): Promise<void> {
    if (matchRead.status.failed) await readAgainWork().catch(() => undefined)
    else await refreshStat()
  }

  function clear(): void {
    matchRead.forget()
    statRead.forget()
    readAgainWork = () => Promise.resolve()
    statOfMatch = 0
    id.value = 0
    game_id.value = 0
    match.value = placeholder()
    records.value = []
    stages.value = {}
    stat.value = null
  }

  // No match is shown, and that is what is known (it was left on purpose, or nothing names one).
  function knownNone(): Promise<unknown> {
    return matchRead.run(() => Promise.resolve(null), () => undefined)
  }

  function reset(): void {
    clear()
    void knownNone()
    void notifyMatchDataChanged({ matchId: 0, kind: 'reset', source: 'scorekeeper' })
  }

  // Every window clears its own match when the account leaves.
  resetOnAccountLeft(() => {
    clear()
    void knownNone()
  })

  function changeStage(code: string): void {
    match.value = { ...match.value, now_stage: code, stage: code }
  }

  function changeTeamColor(colors: TeamColorMap): void {
    match.value = { ...match.value, team_color: colors }
  }

  function changeStatus(status: number): void {
    match.value = { ...match.value, status }
  }

  function notStartedWarning(): void {
    toast.warning(
      legacy.value ? t('techstats.notStartedLegacy') : t('techstats.notStartedEnter', { name: startName.value }),
    )
  }

  /** Records a team statistic; resolves true once the cloud has taken it. */
  function subAddMatchRecord(key: string, side: Side): Promise<boolean> {
    const entity = { entityType: 'team', entityId: teamIdOf(side) }
    return presses.record(entity, ({ period: stage }) => addTeamRecord(key, side, stage))
  }

  async function addTeamRecord(key: string, side: Side, stage: string): Promise<boolean> {
    const matchId = id.value
    if (!matchId) return false
    if (!hasStarted(stage) && key !== 'start') {
      notStartedWarning()
      return false
    }
    const teamId = teamIdOf(side)
    if (!legacy.value) {
      if (teamId === undefined || !(teamId in match.value.teams)) {
        toast.error(t('techstats.incompleteSchedule'))
        return false
      }
      try {
        await postMatchRecord({ matchId, entityType: 'team', entityId: teamId, statType: key, value: 1, period: stage })
      } catch {
        return false
      }
      await refreshStat()
      await announce('record', matchId)
      return true
    }
    const name = teamDisplayName(teamId)
    const body = {
      event: key,
      game_id: game_id.value,
      match_id: matchId,
      name,
      record_type: 'base',
      stage,
      sub_type: 'team',
      team_id: teamId,
    }
    let reply: { id?: unknown } | null
    try {
      reply = await postMatchRecord<{ id?: unknown } | null>(body)
    } catch {
      return false
    }
    const recordId = Number(reply?.id)
    // A record without its id could never be undone, and its side's undo would stop at it for good.
    if (key !== 'start' && !(Number.isInteger(recordId) && recordId > 0)) {
      toast.error(t('techstats.opFailed'))
      return false
    }
    if (key === 'start') {
      toast.success(t('techstats.matchStarted'))
      await reloadAfterPress(matchId)
      await announce('stage', matchId, id.value === matchId ? period.value : '')
      return true
    }
    if (id.value === matchId) {
      records.value = [
        ...records.value,
        {
          id: recordId,
          event: key,
          game_id: game_id.value,
          match_id: matchId,
          name,
          team_id: teamId ?? 0,
          stage,
          sub_type: 'team',
          player_id: 0,
          player_number: 0,
          team_name: name,
          role: '',
          create_time: String(Date.now()),
        },
      ]
    }
    await refreshStat()
    await announce('record', matchId)
    return true
  }

  function subAddPlayerMatchRecord(
    key: string,
    player: { entityId: unknown },
    _side: Side,
    callback?: (ok: boolean) => void,
  ): Promise<boolean> {
    // The callback hears once: from the record when it ran, else that the press came to nothing.
    let heard = false
    const answer = (ok: boolean) => {
      if (!heard) callback?.(ok)
      heard = true
    }
    const entity = { entityType: 'player', entityId: Number(player.entityId) }
    return presses.record(entity, ({ period: stage }) => addPlayerRecord(key, player, stage, answer)).then((ok) => {
      answer(ok)
      return ok
    })
  }

  async function addPlayerRecord(
    key: string,
    player: { entityId: unknown },
    stage: string,
    callback?: (ok: boolean) => void,
  ): Promise<boolean> {
    const done = (ok: boolean) => {
      callback?.(ok)
      return ok
    }
    const matchId = id.value
    if (!matchId) return done(false)
    if (!hasStarted(stage)) {
      toast.warning(t('techstats.notStartedPlayer'))
      return done(false)
    }
    const entityId = Number(player.entityId)
    if (!Number.isFinite(entityId) || entityId <= 0) {
      toast.error(t('techstats.incompletePlayer'))
      return done(false)
    }
    try {
      await postMatchRecord({ matchId, entityType: 'player', entityId, statType: key, value: 1, period: stage })
    } catch {
      return done(false)
    }
    done(true)
    await refreshStat()
    await announce('record', matchId)
    return true
  }

  // The announcement names the period the match holds afterwards: a refused move leaves it where it was,
  // and the director's score bar must not say warm-up for a match still in play.
  async function revertToWarmUp(matchId: number, heldBefore: string): Promise<void> {
    let held = heldBefore
    if (held !== WARM_UP) {
      const moved = await saveMatchStage({ match_id: matchId, stage: WARM_UP }).then(
        () => true,
        () => false,
      )
      if (moved) held = WARM_UP
    }
    if (id.value === matchId) {
      const reloaded = await reloadCurrentMatch().then(
        () => true,
        () => false,
      )
      if (reloaded && id.value === matchId) held = period.value
    }
    await announce('stage', matchId, held)
  }

  // A failed or malformed read is not an empty list: the match must not go back to warm-up on it.
  async function readRecords(matchId: number): Promise<MatchRecord[] | null> {
    try {
      const list = await readMatchRecordList(matchId)
      return list === null ? null : countedRecords(list)
    } catch {
      return null
    }
  }

  // `held` is the period the match was in when the undo's turn began: the window may show another match
  // by the time the cloud has answered.
  async function nothingToUndo(matchId: number, count: number, held: string): Promise<boolean> {
    if (count > 0 || !hasStarted(held)) {
      toast.warning(t('techstats.nothingToUndo'))
      return false
    }
    await revertToWarmUp(matchId, held)
    return true
  }

  async function deleteCloudRecord(matchId: number, recordId: number): Promise<boolean> {
    try {
      await deleteMatchRecord({ rid: recordId })
    } catch {
      return false
    }
    toast.successCentred(t('techstats.undone'))
    const left = await readRecords(matchId)
    if (left !== null && left.length === 0 && started.value && id.value === matchId) {
      await revertToWarmUp(matchId, period.value)
      return true
    }
    await refreshStat()
    await announce('undo', matchId)
    return true
  }

  async function deleteLegacyRecord(matchId: number, record: LegacyRecord): Promise<boolean> {
    try {
      await deleteMatchRecord({ rid: record.id })
    } catch {
      return false
    }
    toast.successCentred(t('techstats.undone'))
    if (record.event === 'start') {
      await reloadCurrentMatch().catch(() => undefined)
    } else if (id.value === matchId) {
      records.value = records.value.filter((entry) => entry !== record)
    }
    await refreshStat()
    await announce('undo', matchId)
    return true
  }

  function newestLocal(teamId?: number): LegacyRecord | undefined {
    let newest: LegacyRecord | undefined
    for (const record of records.value) {
      if (teamId !== undefined && record.team_id !== teamId) continue
      if (!newest || Number(record.create_time) > Number(newest.create_time) ||
        (Number(record.create_time) === Number(newest.create_time) && record.id > newest.id)) newest = record
    }
    return newest
  }

  // Runs at the undo's turn, while its match is the one shown.
  async function undoNewest(
    matchId: number,
    accept: (record: MatchRecord) => boolean,
    localTeam: number | undefined | null,
  ): Promise<boolean> {
    if (!matchId) return false
    const held = period.value
    if (legacy.value) {
      const record = localTeam === null ? undefined : newestLocal(localTeam)
      if (!record) {
        toast.warning(t('techstats.nothingToUndo'))
        return false
      }
      return deleteLegacyRecord(matchId, record)
    }
    const list = await readRecords(matchId)
    if (list === null) {
      toast.error(t('techstats.opFailed'))
      return false
    }
    const target = newestRecord(list, accept)
    if (!target) return nothingToUndo(matchId, list.length, held)
    return deleteCloudRecord(matchId, target.id)
  }

  function subDelNewestMatchRecord(): Promise<boolean> {
    return presses.undo(() => true, ({ matchId }) => undoNewest(matchId, () => true, undefined))
  }

  function subDelTeamNewestMatchRecord(side: Side | 'all'): Promise<boolean> {
    const teamIds = side === 'all' ? [hid.value, gid.value] : [teamIdOf(side)]
    const teams = teamIds.filter((teamId): teamId is number => teamId !== undefined)
    const localTeam = side === 'all' ? undefined : (teamIdOf(side) ?? null)
    const takes = (entity: PressedEntity) => entity.entityType === 'team' && teams.includes(entity.entityId as number)
    return presses.undo(takes, ({ matchId }) => undoNewest(matchId, takes, localTeam))
  }

  function subDelNewestPlayerMatchRecord(memberId: number): Promise<boolean> {
    if (legacy.value) return Promise.resolve(false)
    const takes = (entity: PressedEntity) => entity.entityType === 'player' && entity.entityId === memberId
    return presses.undo(takes, ({ matchId }) => undoNewest(matchId, takes, undefined))
  }

  async function subDelMatchRecord(recordId: number, _key: string, callback?: (ok: boolean) => void): Promise<boolean> {
    const ok = await presses.change(({ matchId }) =>
      matchId ? deleteCloudRecord(matchId, recordId) : Promise.resolve(false),
    )
    callback?.(ok)
    return ok
  }

  type PlayerFlags = { isPresent?: boolean; isStarter?: boolean; onCourt?: boolean }

  function subSetPlayerStatus(memberId: number, flags: PlayerFlags): Promise<boolean> {
    return presses.change(({ matchId }) => setPlayerStatus(matchId, memberId, flags))
  }

  async function setPlayerStatus(matchId: number, memberId: number, flags: PlayerFlags): Promise<boolean> {
    if (!matchId) return false
    try {
      await setMatchPlayerStatus({ matchId, memberId, ...flags })
    } catch (error) {
      if (!toldByClient(error)) toast.error(t('techstats.opFailed'))
      return false
    }
    await refreshStat()
    await announce('player', matchId)
    return true
  }

  function subSubstitutePlayer(outMemberId: number, inMemberId: number): Promise<boolean> {
    return presses.change(({ matchId }) => substitute(matchId, outMemberId, inMemberId))
  }

  async function substitute(matchId: number, outMemberId: number, inMemberId: number): Promise<boolean> {
    if (!matchId) return false
    try {
      await substituteMatchPlayer({ matchId, outMemberId, inMemberId })
    } catch {
      toast.error(t('techstats.subFailed'))
      return false
    }
    await refreshStat()
    await announce('player', matchId)
    return true
  }

  /** Moves to the neighbouring period once the presses made before it have been filed. */
  function subChangeStage(direction: 'next' | 'pre' | 'prev'): Promise<boolean> {
    return presses.change(({ matchId }) => changeStageNow(matchId, direction))
  }

  // Runs at its turn: the period it moves from is the one earlier period changes have left.
  async function changeStageNow(matchId: number, direction: 'next' | 'pre' | 'prev'): Promise<boolean> {
    if (!matchId) return false
    const move = neighbourStage(tokens.value, period.value, direction)
    if ('refused' in move) {
      toast.warning(t(move.refused === 'first' ? 'techstats.firstAlready' : 'techstats.lastAlready'))
      return false
    }
    try {
      await saveMatchStage({ match_id: matchId, stage: move.to })
    } catch {
      return false
    }
    const startsIt = !hasStarted(period.value) && hasStarted(move.to)
    if (id.value === matchId) changeStage(move.to)
    await announce('stage', matchId, move.to)
    if ((move.to === WARM_UP || move.to === '') && id.value === matchId) await reloadCurrentMatch().catch(() => undefined)
    // Leaving warm-up starts the match in the cloud.
    if (startsIt && id.value === matchId) await reloadAfterPress(matchId)
    return true
  }

  function subChangeTeamColor(teamId: number, preset: TeamColor): Promise<boolean> {
    return presses.change(({ matchId }) => changeColorNow(matchId, teamId, preset))
  }

  async function changeColorNow(matchId: number, teamId: number, preset: TeamColor): Promise<boolean> {
    if (!matchId) return false
    const copy: TeamColorMap = { ...match.value.team_color, [teamId]: { color: preset.color, text_color: preset.text_color } }
    try {
      await saveMatchColor({ match_id: matchId, teamColor: copy })
    } catch {
      return false
    }
    if (id.value === matchId) changeTeamColor(copy)
    await announce('color', matchId)
    return true
  }

  return {
    id,
    game_id,
    match,
    records,
    stages,
    stat,
    matchRead: matchRead.status,
    statRead: statRead.status,
    sport,
    legacy,
    eventTypes,
    period,
    tokens,
    names,
    label,
    periodName,
    started,
    startName,
    quickRecordVisible,
    quickButtons,
    hid,
    gid,
    statTeams,
    figures,
    timeoutWindow,
    closedStatus,
    admitsPress,
    teamIdOf,
    teamDisplayName,
    teamColorOf,
    hasEvent,
    dataFill,
    refreshStat,
    changeCurrentMatch,
    reloadCurrentMatch,
    openMatch,
    readAgain,
    reset,
    changeStage,
    changeTeamColor,
    changeStatus,
    subAddMatchRecord,
    subAddPlayerMatchRecord,
    subDelNewestMatchRecord,
    subDelTeamNewestMatchRecord,
    subDelNewestPlayerMatchRecord,
    subDelMatchRecord,
    subSetPlayerStatus,
    subSubstitutePlayer,
    subChangeStage,
    subChangeTeamColor,
  }
})

export type CurrentMatchInfo = ReturnType<typeof useCurrentMatchInfo>
