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
  // Own events and favourites load one after the other: each list shows its loading mark until it is known.
  const ownLoading = ref(false)
  const favoritesLoading = ref(false)
  // Each list's newest full load failed: its category says so instead of "none" (a favourite list that
  // could not be read is not an empty one).
  const ownFailed = ref(false)
  const favoritesFailed = ref(false)
  const own = ref<EventCard[]>([])
  const favorites = ref<EventCard[]>([])
  const category = ref<HomeCategory>('created')
  const search = ref('')
  const page = ref(1)
  const loading = computed(() => ownLoading.value || (category.value === 'favorite' && favoritesLoading.value))
  let alive = true

  /**
   * The favourite events, or null when they are not known. Signed in, a failed cloud list falls back to
   * the set kept on this machine, except on a quiet load: the cards shown came from the cloud and stay.
   */
  async function loadFavorites(quiet: boolean): Promise<PlazaEvent[] | null> {
    if (account.isLogin) {
      try {
        return listFromReply(await hallApi.favoriteList())
      } catch {
        if (quiet) return null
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
      return null
    }
  }

  // Only the latest load writes: a refresh may overlap the load before it.
  let latest = 0
  // The full load under way (0: none). A refresh meanwhile would only fetch the same lists again.
  let fullLoad = 0

  /**
   * Loads both lists. A quiet load (the refresh when the main window regains focus, after the user may
   * have created an event in the competitions manager) shows no loading state and keeps the shown lists
   * when it fails.
   */
  async function load({ quiet = false }: { quiet?: boolean } = {}): Promise<void> {
    if (quiet && fullLoad !== 0) return
    const mine = ++latest
    const current = () => alive && mine === latest
    if (!quiet) {
      fullLoad = mine
      ownLoading.value = true
      favoritesLoading.value = true
      ownFailed.value = false
      favoritesFailed.value = false
    }
    try {
      try {
        const reply = await hallApi.ownEvents()
        if (!current()) return
        own.value = ownEventsFromReply(reply).map(cardFromOwnEvent)
        ownFailed.value = false
      } catch {
        if (!current() || quiet) return
        ownFailed.value = true
      } finally {
        if (mine === latest) ownLoading.value = false
      }
      const events = await loadFavorites(quiet)
      if (!current()) return
      if (events !== null) {
        favorites.value = events.map((event) => cardFromPlazaEvent(event, formatDay))
        favoritesFailed.value = false
      } else if (!quiet) favoritesFailed.value = true
    } finally {
      if (mine === latest) {
        favoritesLoading.value = false
        fullLoad = 0
      }
    }
  }

  const failed = computed(() => (category.value === 'favorite' ? favoritesFailed.value : category.value === 'created' && ownFailed.value))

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
