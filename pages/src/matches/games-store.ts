// The competitions manager's state: the events with their teams and matches, the event and match dialogs.
import { defineStore } from 'pinia'
import { computed, reactive, ref } from 'vue'
import {
  assignSides,
  createEvent,
  createMatch,
  deleteEvent,
  editEvent,
  editMatch,
  endMatch as endMatchCall,
  listEventMatches,
  listEventTeams,
  listEvents,
} from './games-api'
import { notifyMatchDataChanged, type MatchDataChange } from './current-match'
import { createDialogTurns } from '@/shell/dialog-turns'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import { outcomeUnknown } from '@/cloud/api'
import { positiveId } from './ids'
import { t } from '@/shell/catalogue'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { toastSuccess, toastWarning } from './notify'
import { eventBody, linkTeams, matchBody, type EventForm, type MatchForm } from './rows'
import type { EventView, MatchRow } from './types'

/** The refresh indicator shows at least this long, so a fast reply does not flash it. */
export const MIN_REFRESH_MS = 500

export function blankEvent(): EventView {
  return {
    id: 0,
    user_id: 0,
    sports: '',
    sport_id: 0,
    avatar: '',
    name: '',
    short_name: '',
    start_date: '',
    over_date: '',
    intro: '',
    organizers: '',
    organizer: '',
    type: 0,
    status: 0,
    teams: [],
    matchs: [],
  }
}

export type MatchDraft = Partial<MatchRow> & { game_id: number }

export function blankMatch(gameId: number): MatchDraft {
  return { game_id: gameId, start_date: '', start_hour: '', stage: '', place: '', teams: {} }
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms))

// A deep copy of plain records held in the store; structuredClone refuses the store's reactive proxies.
const copyOf = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T

export const useGamesStore = defineStore('games-management', () => {
  const games = ref<EventView[]>([])
  const currentGameId = ref(0)
  const refreshing = ref(false)
  const listLoaded = ref(false)
  const listRead = createReadTracker(reactive(unreadStatus()))
  const setGamesData = ref<EventView>(blankEvent())
  const setGamesId = ref(0)
  const setGamesType = ref<'add' | 'edit'>('add')
  const showSetGames = ref(false)
  const gamesDialog = createDialogTurns(showSetGames)
  const setGamesIsLoading = gamesDialog.busy
  const setMatchData = ref<MatchDraft>(blankMatch(0))
  const setMatchId = ref(0)
  const setMatchType = ref<'add' | 'edit'>('add')
  const showSetMatch = ref(false)
  const matchDialog = createDialogTurns(showSetMatch)
  const setMatchIsLoading = matchDialog.busy
  const detailLoads = ref(0)
  const loadingGamesMatchData = computed(() => detailLoads.value > 0)
  // The events whose matches, and whose teams, the cloud has answered for: until then the event's counts
  // and lists are not known, which is not the same as being empty.
  const matchesRead = ref(new Set<number>())
  const teamsRead = ref(new Set<number>())
  const noEventShown = () => listLoaded.value && currentGameId.value === 0
  const currentMatchesKnown = computed(() => noEventShown() || matchesRead.value.has(currentGameId.value))
  const currentTeamsKnown = computed(() => noEventShown() || teamsRead.value.has(currentGameId.value))
  /** Whether the cloud has answered for an event's teams: until then none offered is not "no teams". */
  const teamsKnown = (eventId: number | undefined) => eventId !== undefined && teamsRead.value.has(eventId)

  const currentGames = computed(() => games.value.find((game) => game.id === currentGameId.value))

  // The next account starts with no events and no dialog: nothing of the last one's to see or save.
  resetOnAccountLeft(() => {
    gamesDialog.forget()
    matchDialog.forget()
    games.value = []
    currentGameId.value = 0
    refreshing.value = false
    listLoaded.value = false
    listRead.forget()
    setGamesData.value = blankEvent()
    setGamesId.value = 0
    setGamesType.value = 'add'
    setMatchData.value = blankMatch(0)
    setMatchId.value = 0
    setMatchType.value = 'add'
    detailLoads.value = 0
  })

  // --- event list ---

  function dataFill(list: EventView[]): void {
    games.value = list.map((game) => ({ ...game, matchs: linkTeams(game.matchs, game.teams) }))
    if (!games.value.some((game) => game.id === currentGameId.value)) currentGameId.value = games.value[0]?.id ?? 0
    if (currentGameId.value > 0) void queryGamesDetailsById(currentGameId.value)
  }

  /**
   * Loads the list; an empty list clears it, a failure leaves it as it was (the client has shown the
   * server's text) and is told as not read: a list that could not be read is not "no events".
   */
  async function loadEventList(): Promise<void> {
    try {
      await listRead.run(listEvents, (list) => {
        if (list.length > 0) dataFill(list)
        else {
          games.value = []
          currentGameId.value = 0
        }
      })
    } finally {
      listLoaded.value = true
    }
  }

  /** The refresh button: ignored while one runs; lasts at least MIN_REFRESH_MS. */
  async function refreshEventList(): Promise<void> {
    if (refreshing.value) return
    refreshing.value = true
    try {
      await Promise.allSettled([loadEventList(), wait(MIN_REFRESH_MS)])
    } finally {
      refreshing.value = false
    }
  }

  async function queryGamesDetailsById(eventId: number): Promise<void> {
    const id = positiveId(eventId)
    if (id === null) return
    detailLoads.value += 1
    try {
      const [matches, teams] = await Promise.allSettled([listEventMatches(id), listEventTeams(id)])
      // A reply for an event that is no longer selected must not land under the one that is.
      if (currentGameId.value !== id) return
      const game = games.value.find((g) => g.id === id)
      if (!game) return
      if (teams.status === 'fulfilled') {
        game.teams = teams.value
        teamsRead.value.add(id)
      }
      if (matches.status === 'fulfilled') {
        game.matchs = matches.value
        matchesRead.value.add(id)
      }
      game.matchs = linkTeams(game.matchs, game.teams)
    } finally {
      detailLoads.value -= 1
    }
  }

  function switchCurrentGame(eventId: number): void {
    if (eventId === currentGameId.value) return
    currentGameId.value = eventId
    void queryGamesDetailsById(eventId)
  }

  // --- event dialog ---

  function startSetGames(eventId?: number): void {
    const existing = eventId ? games.value.find((game) => game.id === eventId) : undefined
    setGamesData.value = existing ? copyOf({ ...existing, matchs: [] }) : blankEvent()
    setGamesId.value = existing ? existing.id : 0
    setGamesType.value = existing ? 'edit' : 'add'
    gamesDialog.open()
  }

  /** Closes the event dialog; a reply passes the turn it was started from and closes only that one. */
  function closeSetGames(turn?: number): void {
    gamesDialog.close(turn)
  }

  async function submitCreateGames(form: EventForm): Promise<boolean> {
    const turn = gamesDialog.turn.value
    return gamesDialog.busyWhile(turn, async () => {
      // An event not known to be created is looked for in the list before it is sent again.
      if (!(await gamesDialog.beforeSend())) return false
      try {
        const reply = await createEvent(eventBody(form))
        toastSuccess(t('games.toast.eventCreated'))
        // The new event is selected only for the producer still waiting on its dialog; one who moved on
        // keeps the event they are working in, and finds the new one in the reloaded list.
        const waiting = gamesDialog.isOpen(turn)
        closeSetGames(turn)
        const newId = positiveId(reply && reply.id)
        if (waiting && newId !== null) currentGameId.value = newId
        await loadEventList()
        return true
      } catch (error) {
        if (outcomeUnknown(error)) gamesDialog.notKnown(loadEventList)
        return false
      }
    })
  }

  async function submitEditGames(form: EventForm): Promise<boolean> {
    const id = positiveId(setGamesId.value)
    if (id === null) return false
    const turn = gamesDialog.turn.value
    setGamesData.value = { ...setGamesData.value, ...form, sport_id: form.sport_id ?? 0 }
    return gamesDialog.busyWhile(turn, async () => {
      try {
        await editEvent(id, eventBody({ ...form, sport_id: form.sport_id ?? 0 }))
        toastSuccess(t('games.toast.eventEdited'))
        closeSetGames(turn)
        // The list entry shows the new name and cover at once rather than after the next refresh.
        const game = games.value.find((g) => g.id === id)
        if (game) Object.assign(game, { name: form.name, short_name: form.short_name || form.name, avatar: form.avatar, intro: form.intro, start_date: form.start_date.slice(0, 10), over_date: form.over_date.slice(0, 10), organizers: form.organizers, organizer: form.organizer, sport_id: form.sport_id ?? 0 })
        await queryGamesDetailsById(id)
        return true
      } catch {
        return false
      }
    })
  }

  async function submitDeleteGames(event: EventView): Promise<boolean> {
    try {
      await deleteEvent(event.id)
    } catch {
      return false
    }
    toastSuccess(t('games.toast.eventDeleted'))
    games.value = games.value.filter((game) => game.id !== event.id)
    if (currentGameId.value === event.id) {
      currentGameId.value = games.value[0]?.id ?? 0
      if (currentGameId.value > 0) void queryGamesDetailsById(currentGameId.value)
    }
    return true
  }

  // --- match dialog ---

  function openSetMatch(match?: MatchRow, type: 'add' | 'edit' = match ? 'edit' : 'add'): void {
    setMatchData.value = match ? copyOf(match) : blankMatch(currentGameId.value)
    setMatchId.value = match ? match.id : 0
    setMatchType.value = type
    matchDialog.open()
  }

  /** Closes the match dialog; a reply passes the turn it was started from and closes only that one. */
  function closeSetMatch(turn?: number): void {
    matchDialog.close(turn)
  }

  /** Saves the match dialog; any failure stops the steps (the client has shown its toast). */
  async function saveMatch(form: MatchForm & { home_team_id?: number; guest_team_id?: number }): Promise<boolean> {
    const eventId = positiveId(setMatchData.value.game_id)
    if (eventId === null) {
      toastWarning(t('games.toast.chooseEventFirst'))
      return false
    }
    const turn = matchDialog.turn.value
    const adding = setMatchType.value === 'add'
    let matchId = adding ? 0 : setMatchId.value
    return matchDialog.busyWhile(turn, async () => {
      if (adding && !(await matchDialog.beforeSend())) return false
      try {
        const body = matchBody(form)
        if (adding) {
          const reply = await createMatch(eventId, body)
          matchId = positiveId(reply && reply.id) ?? 0
          if (matchId > 0 && matchDialog.isOpen(turn)) {
            // From here on the match exists: a second press must edit it, not create another.
            setMatchId.value = matchId
            setMatchType.value = 'edit'
            setMatchData.value = { ...setMatchData.value, id: matchId }
          }
        } else {
          await editMatch(matchId, body)
        }
        if (matchId > 0) await assignSides(matchId, { home: form.home_team_id, guest: form.guest_team_id })
        closeSetMatch(turn)
        toastSuccess(t(adding ? 'games.toast.matchAdded' : 'games.toast.matchEdited'))
        await queryGamesDetailsById(eventId)
        return true
      } catch (error) {
        // A match created for a dialog that is gone is listed at once, so the producer can see and mend it.
        if (adding && matchId > 0 && !matchDialog.isOpen(turn)) void queryGamesDetailsById(eventId)
        // One not known to be created is looked for in the event's matches before it is sent again.
        else if (adding && matchId === 0 && outcomeUnknown(error)) matchDialog.notKnown(() => queryGamesDetailsById(eventId))
        return false
      }
    })
  }

  /**
   * Takes up a match status another window announced (the statistics window starting a match): the
   * listed match and the match dialog showing it change with it, without a refresh.
   */
  function followMatchStatus(change: MatchDataChange | null): void {
    if (change?.kind !== 'status') return
    const matchId = positiveId(change.matchId)
    const status = change.status
    if (matchId === null || typeof status !== 'number' || ![0, 1, 2, 3].includes(status)) return
    for (const game of games.value) {
      for (const match of game.matchs) if (match.id === matchId) match.status = status
    }
    if (setMatchData.value.id === matchId) setMatchData.value = { ...setMatchData.value, status }
  }

  async function finishMatch(matchId: number): Promise<boolean> {
    const turn = matchDialog.turn.value
    return matchDialog.busyWhile(
      turn,
      async () => {
        try {
          await endMatchCall(matchId)
          // A scorekeeper showing this match must stop taking presses for it.
          void notifyMatchDataChanged({ matchId, kind: 'status', source: 'games', status: 2 })
          closeSetMatch(turn)
          if (currentGameId.value > 0) await queryGamesDetailsById(currentGameId.value)
          return true
        } catch {
          return false
        }
      },
      300,
    )
  }

  return {
    games,
    currentGameId,
    currentGames,
    refreshing,
    listLoaded,
    setGamesData,
    setGamesId,
    setGamesType,
    showSetGames,
    setGamesIsLoading,
    setMatchData,
    setMatchId,
    setMatchType,
    showSetMatch,
    matchDialogTurn: matchDialog.turn,
    setMatchIsLoading,
    loadingGamesMatchData,
    currentMatchesKnown,
    currentTeamsKnown,
    teamsKnown,
    dataFill,
    loadEventList,
    refreshEventList,
    listRead: listRead.status,
    queryGamesDetailsById,
    followMatchStatus,
    switchCurrentGame,
    startSetGames,
    closeSetGames,
    submitCreateGames,
    submitEditGames,
    submitDeleteGames,
    openSetMatch,
    closeSetMatch,
    saveMatch,
    finishMatch,
  }
})
