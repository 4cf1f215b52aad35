// The home tab: the user's own events, the favourite events and the list the chosen category shows.
import { computed, ref, watch } from 'vue'
import { useAccountStore } from '@/cloud/account'
import { formatDate } from '@/shell/format-date'
import { hallApi } from './api'
import { cardFromOwnEvent, cardFromPlazaEvent, filterCards, ownEventsFromReply, type EventCard, type HomeCategory } from './event-cards'
import { readStoredFavorites } from './favorites'
import { positiveId } from './ids'
import { pageSlice } from './paging'
import { listFromReply, type PlazaEvent } from './plaza'

const formatDay = (seconds: number) => formatDate(seconds * 1000, 'yyyy-mm-dd')

export function useHome() {
  const account = useAccountStore()
  const loading = ref(false)
  const failed = ref(false)
  const own = ref<EventCard[]>([])
  const favorites = ref<EventCard[]>([])
  const category = ref<HomeCategory>('created')
  const search = ref('')
  const page = ref(1)
  let alive = true

  async function loadFavorites(): Promise<PlazaEvent[]> {
    if (account.isLogin) {
      try {
        return listFromReply(await hallApi.favoriteList())
      } catch {
        // Fall back to the set kept on this machine.
      }
    }
    const local = readStoredFavorites()
    if (local.size === 0) return []
    try {
      const all = listFromReply(await hallApi.plazaEvents({ page: 1, size: 100 }))
      return all.filter((event) => {
        const id = positiveId(event.id)
        return id !== null && local.has(id)
      })
    } catch {
      return []
    }
  }

  async function load(): Promise<void> {
    loading.value = true
    failed.value = false
    try {
      const reply = await hallApi.ownEvents()
      if (!alive) return
      own.value = ownEventsFromReply(reply).map(cardFromOwnEvent)
    } catch {
      if (!alive) return
      failed.value = true
    } finally {
      loading.value = false
    }
    const events = await loadFavorites()
    if (alive) favorites.value = events.map((event) => cardFromPlazaEvent(event, formatDay))
  }

  const categoryList = computed<EventCard[]>(() => {
    if (category.value === 'created') return own.value
    if (category.value === 'favorite') return favorites.value
    // Broadcast events have no source in this system yet.
    return []
  })
  const shown = computed(() => filterCards(categoryList.value, search.value))
  const pageCards = computed(() => pageSlice(shown.value, page.value))

  watch([search, category], () => (page.value = 1))

  return {
    loading,
    failed,
    category,
    search,
    page,
    shown,
    pageCards,
    load,
    stop: () => (alive = false),
  }
}
