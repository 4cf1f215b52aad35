// The team dialog of the competitions manager.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { createTeam, deleteTeam as deleteTeamCall, editTeam, type TeamForm } from './games-api'
import { useGamesStore } from './games-store'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import { t } from '@/shell/catalogue'
import { toastSuccess, toastWarning } from './notify'
import type { TeamView } from './types'

export const useTeamSetStore = defineStore('games-teamSet', () => {
  const teamData = ref<TeamForm>({ name: '', short_name: '', avatar: '' })
  const showSetTeam = ref(false)
  const isLoading = ref(false)
  const setTeamType = ref<'add' | 'edit'>('add')

  resetOnAccountLeft(() => {
    showSetTeam.value = false
    isLoading.value = false
    teamData.value = { name: '', short_name: '', avatar: '' }
    setTeamType.value = 'add'
  })

  function openSetTeam(type: 'add' | 'edit', team?: TeamView): void {
    setTeamType.value = type
    teamData.value =
      type === 'edit' && team
        ? { id: team.id, name: team.name, short_name: team.short_name, avatar: team.avatar }
        : { name: '', short_name: '', avatar: '' }
    showSetTeam.value = true
  }

  function closeSetTeam(): void {
    showSetTeam.value = false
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
    isLoading.value = true
    try {
      await createTeam(games.currentGameId, form)
      closeSetTeam()
      toastSuccess(t('games.toast.teamAdded'))
      await reloadCurrent()
      return true
    } catch {
      return false
    } finally {
      isLoading.value = false
    }
  }

  async function saveEditTeam(form: TeamForm): Promise<boolean> {
    isLoading.value = true
    try {
      await editTeam({ ...form, id: teamData.value.id })
      closeSetTeam()
      toastSuccess(t('games.toast.teamEdited'))
      await reloadCurrent()
      return true
    } catch {
      return false
    } finally {
      isLoading.value = false
    }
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
