// The team dialog of the competitions manager.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { createDialogTurns } from '@/shell/dialog-turns'
import { createTeam, deleteTeam as deleteTeamCall, editTeam, type TeamForm } from './games-api'
import { useGamesStore } from './games-store'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import { outcomeUnknown } from '@/cloud/api'
import { t } from '@/shell/catalogue'
import { toastSuccess, toastWarning } from './notify'
import type { TeamView } from './types'

export const useTeamSetStore = defineStore('games-teamSet', () => {
  const teamData = ref<TeamForm>({ name: '', short_name: '', avatar: '' })
  const showSetTeam = ref(false)
  const teamDialog = createDialogTurns(showSetTeam)
  const isLoading = teamDialog.busy
  const setTeamType = ref<'add' | 'edit'>('add')

  resetOnAccountLeft(() => {
    teamDialog.forget()
    teamData.value = { name: '', short_name: '', avatar: '' }
    setTeamType.value = 'add'
  })

  function openSetTeam(type: 'add' | 'edit', team?: TeamView): void {
    setTeamType.value = type
    teamData.value =
      type === 'edit' && team
        ? { id: team.id, name: team.name, short_name: team.short_name, avatar: team.avatar }
        : { name: '', short_name: '', avatar: '' }
    teamDialog.open()
  }

  /** Closes the team dialog; a reply passes the turn it was started from and closes only that one. */
  function closeSetTeam(turn?: number): void {
    teamDialog.close(turn)
  }

  async function reloadCurrent(): Promise<void> {
    const games = useGamesStore()
    if (games.currentGameId > 0) await games.queryGamesDetailsById(games.currentGameId)
  }

  async function saveAddTeam(form: TeamForm): Promise<boolean> {
    const games = useGamesStore()
    if (!(games.currentGameId > 0)) {
      toastWarning(t('games.toast.noEventChosen'))
      return false
    }
    const eventId = games.currentGameId
    const turn = teamDialog.turn.value
    return teamDialog.busyWhile(turn, async () => {
      // A team not known to be added is looked for in the event's teams before it is sent again.
      if (!(await teamDialog.beforeSend())) return false
      try {
        await createTeam(eventId, form)
        closeSetTeam(turn)
        toastSuccess(t('games.toast.teamAdded'))
        await reloadCurrent()
        return true
      } catch (error) {
        if (outcomeUnknown(error)) teamDialog.notKnown(reloadCurrent)
        return false
      }
    })
  }

  async function saveEditTeam(form: TeamForm): Promise<boolean> {
    const id = teamData.value.id
    const turn = teamDialog.turn.value
    return teamDialog.busyWhile(turn, async () => {
      try {
        await editTeam({ ...form, id })
        closeSetTeam(turn)
        toastSuccess(t('games.toast.teamEdited'))
        await reloadCurrent()
        return true
      } catch {
        return false
      }
    })
  }

  async function deleteTeam(team: TeamView): Promise<boolean> {
    try {
      await deleteTeamCall(team.id)
    } catch {
      return false
    }
    toastSuccess(t('games.toast.teamDeleted'))
    await reloadCurrent()
    return true
  }

  return { teamData, showSetTeam, isLoading, setTeamType, openSetTeam, closeSetTeam, saveAddTeam, saveEditTeam, deleteTeam }
})
