// The live store: the hall's start button calls `startLive`. The menu item stays enabled, so the guard
// that keeps two starts from overlapping lives here and is set before anything is awaited.
import { defineStore } from 'pinia'
import { ref } from 'vue'

export const useLiveStore = defineStore('live', () => {
  const startingLive = ref(false)

  async function startLive(): Promise<void> {
    if (startingLive.value) return
    startingLive.value = true
    try {
      // The director is loaded with the first broadcast and stays for the life of the page.
      const { openLiveDirectorWindow } = await import('./index')
      await openLiveDirectorWindow()
    } finally {
      startingLive.value = false
    }
  }

  return { startingLive, startLive }
})
