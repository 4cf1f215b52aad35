// This window's view of the match on the broadcast, and the sync that puts a match there.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { announceCurrentMatch, getStoredMatchId, wholeMatchId } from './current-match'
import { syncMatchToRoom } from './match-api'
import { t } from '@/shell/catalogue'
import { toastError } from './notify'
import { useGamesStore } from './games-store'
import { resetOnAccountLeft } from '@/cloud/account-boundary'

export const useCurrentMatchStore = defineStore('games-currentMatch', () => {
  const id = ref(0)
  const syncing = ref(false)

  resetOnAccountLeft(() => {
    id.value = 0
    syncing.value = false
  })

  function readStored(): void {
    const stored = getStoredMatchId()
    if (stored > 0) id.value = stored
  }

  function follow(payload: unknown): void {
    id.value = payload && typeof payload === 'object' ? wholeMatchId((payload as { matchId?: unknown }).matchId) : 0
  }

  /** Puts the match on the broadcast; `dialogTurn` is the match dialog it was asked from, the only one it closes. */
  async function subSyncMatch(matchId: number, dialogTurn?: number): Promise<void> {
    if (syncing.value) {
      toastError(t('games.toast.syncBusy'))
      return
    }
    syncing.value = true
    try {
      await syncMatchToRoom({ id: matchId, roomId: 0 })
      id.value = wholeMatchId(matchId)
      await announceCurrentMatch(matchId)
    } catch {
      // The client has shown why; the current match stays as it was.
    } finally {
      syncing.value = false
      useGamesStore().closeSetMatch(dialogTurn)
    }
  }

  return { id, syncing, readStored, follow, subSyncMatch }
})
