// The camera-position store: remote cameras and the cameras of subscribed event-square events. The
// camera window lists them; the live director answers the console's camera requests from the same store.
import { defineStore } from 'pinia'
import { computed, reactive, ref } from 'vue'
import { toldByClient } from '@/cloud/api'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import { t } from '@/shell/catalogue'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { toastError } from '@/matches/notify'
import { endRelay, endRelayCamera, loadPlazaCameras, loadRemoteCameras, loadSubscribedPlazas, startRelay } from './camera-api'
import { marketEntries, toPlazaGroup } from './camera-rows'
import type { CameraEntry, PlazaCameraGroup } from './types'

export type { RelayStartReply } from './camera-api'

export const useCameraPositionStore = defineStore('camera-position', () => {
  const cameras = ref<CameraEntry[]>([])
  const plazaGroups = ref<PlazaCameraGroup[]>([])
  // Both loads run at once; counting them keeps "loading" true until the last one has ended.
  const loadsInFlight = ref(0)
  const isLoading = computed(() => loadsInFlight.value > 0)
  // Whether each list has been answered, and whether its newest read failed: a list never read is not an
  // empty one, neither for the window nor for the console.
  const remoteRead = createReadTracker(reactive(unreadStatus()))
  const plazaRead = createReadTracker(reactive(unreadStatus()))

  // The loads under way belong to the account that left: they never end, so they count no more.
  resetOnAccountLeft(() => {
    cameras.value = []
    plazaGroups.value = []
    loadsInFlight.value = 0
    remoteRead.forget()
    plazaRead.forget()
  })

  const remoteCameras = computed(() => cameras.value.filter((camera) => camera.position === 'remote'))
  const marketCameras = computed(() => marketEntries(plazaGroups.value))

  async function tracked<T>(work: () => Promise<T>): Promise<T> {
    loadsInFlight.value += 1
    try {
      return await work()
    } finally {
      loadsInFlight.value -= 1
    }
  }

  function refreshRemoteCameras(): Promise<void> {
    return tracked(async () => {
      await remoteRead.run(
        loadRemoteCameras,
        (list) => (cameras.value = list.filter((item): item is CameraEntry => !!item && typeof item === 'object')),
        (error) => {
          // A lost sign-in has shown its one message and sends the user to sign in: the cloud did not fail.
          if (!toldByClient(error)) toastError(t('cameras.remoteFailed'))
        },
      )
    })
  }

  function refreshPlazaCameras(): Promise<void> {
    return tracked(async () => {
      await plazaRead.run(readPlazaGroups, (groups) => (plazaGroups.value = groups), (error) => {
        if (!toldByClient(error)) toastError(t('cameras.plazaFailed'))
      })
    })
  }

  async function readPlazaGroups(): Promise<PlazaCameraGroup[]> {
    const plazas = await loadSubscribedPlazas()
    const groups: PlazaCameraGroup[] = []
    for (const raw of plazas) {
      if (!raw || typeof raw !== 'object') continue
      const item = raw as Record<string, unknown>
      const plazaId = Number(item.plazaId)
      if (!Number.isFinite(plazaId) || plazaId === 0) continue
      // One event after the other, so a long list never floods the service with parallel reads. An event
      // whose cameras could not be read is not one without cameras: the read fails, and what was shown stays.
      groups.push(toPlazaGroup(item, await loadPlazaCameras(plazaId)))
    }
    return groups
  }

  return {
    cameras,
    plazaGroups,
    isLoading,
    remoteRead: remoteRead.status,
    plazaRead: plazaRead.status,
    remoteCameras,
    marketCameras,
    refreshRemoteCameras,
    refreshPlazaCameras,
    startRelay,
    endRelayCamera,
    endRelay,
  }
})
