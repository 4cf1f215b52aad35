// The home tab: the user's own events, the favourite events and the list the chosen category shows.
import { computed, reactive, ref, watch } from 'vue'
import { useAccountStore } from '@/cloud/account'
import { formatDate } from '@/shell/format-date'
import { createReadTracker, unreadStatus, type ReadStatus } from '@/shell/read-state'
import { hallApi } from './api'
import { cardFromOwnEvent, cardFromPlazaEvent, filterCards, ownEventsFromReply, type EventCard, type HomeCategory } from './event-cards'
import { readStoredFavorites } from './favorites'
import { positiveId } from './ids'
import { pageSlice } from './paging'
import { listFromReply, type PlazaEvent } from './plaza'

const formatDay = (seconds: number) => formatDate(seconds * 1000, 'yyyy-mm-dd')

// Signed in, the favourite list the cloud did not give: the account's last known set stands in for it when
// nothing was shown yet (its events, or null when they could not be read either).
class StandInFavorites extends Error {
  constructor(readonly events: PlazaEvent[] | null) {
    super('favourites not read')
  }
}

export function useHome() {
  const account = useAccountStore()
  // Each list knows "not answered yet" and "its newest read failed" apart from "none": a list that could
  // not be read keeps the cards it showed and says so, never "no events".
  const ownRead = createReadTracker(reactive(unreadStatus()))
  const favoritesRead = createReadTracker(reactive(unreadStatus()))
  // Own events and favourites load one after the other: on a full load each list shows its loading mark
  // until its read ends (a quiet refresh shows none).
  const ownLoading = ref(false)
  const favoritesLoading = ref(false)
  const own = ref<EventCard[]>([])
  const favorites = ref<EventCard[]>([])
  const category = ref<HomeCategory>('created')
  const search = ref('')
  const page = ref(1)
  const loading = computed(() => ownLoading.value || (category.value === 'favorite' && favoritesLoading.value))

  const favoriteCards = (events: PlazaEvent[]) => events.map((event) => cardFromPlazaEvent(event, formatDay))

  // The events of the stored set, picked from the square's first hundred.
  async function fromStoredSet(): Promise<PlazaEvent[]> {
    const local = readStoredFavorites()
    if (local.size === 0) return []
    const all = listFromReply(await hallApi.plazaEvents({ page: 1, size: 100 }))
    return all.filter((event) => {
      const id = positiveId(event.id)
      return id !== null && local.has(id)
    })
  }

  async function readFavorites(): Promise<PlazaEvent[]> {
    if (!account.isLogin) return fromStoredSet()
    try {
      return listFromReply(await hallApi.favoriteList())
    } catch (error) {
      // Cards shown from an earlier answer stay as they are.
      if (favoritesRead.status.known) throw error
      throw new StandInFavorites(await fromStoredSet().catch(() => null))
    }
  }

  // The full load under way (0: none). A refresh meanwhile would only fetch the same lists again.
  let loads = 0
  let fullLoad = 0

  /**
   * Loads both lists. A quiet load (the refresh when the main window regains focus, after the user may
   * have created an event in the competitions manager) shows no loading state. Its failure keeps the
   * cards shown like any other, and marks them not read: the refresh is there because they may be out of
   * date, so a failed one must not leave them passing for the newest answer.
   */
  async function load({ quiet = false }: { quiet?: boolean } = {}): Promise<void> {
    if (quiet && fullLoad !== 0) return
    const mine = ++loads
    if (!quiet) {
      fullLoad = mine
      ownLoading.value = true
      favoritesLoading.value = true
    }
    try {
      const ownDone = await ownRead.run(
        () => hallApi.ownEvents(),
        (reply) => (own.value = ownEventsFromReply(reply).map(cardFromOwnEvent)),
      )
      if (mine === loads) ownLoading.value = false
      if (ownDone === 'overtaken') return
      await favoritesRead.run(
        readFavorites,
        (events) => (favorites.value = favoriteCards(events)),
        (error) => {
          if (error instanceof StandInFavorites && error.events) favorites.value = favoriteCards(error.events)
        },
      )
    } finally {
      if (mine === loads) {
        ownLoading.value = false
        favoritesLoading.value = false
        fullLoad = 0
      }
    }
  }

  const broadcastRead: ReadStatus = { known: true, failed: false, reading: false }
  // The read of the list the chosen category shows.
  const categoryRead = computed<ReadStatus>(() =>
    category.value === 'created' ? ownRead.status : category.value === 'favorite' ? favoritesRead.status : broadcastRead,
  )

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
    categoryRead,
    category,
    search,
    page,
    shown,
    pageCards,
    load,
    stop: () => {
      loads += 1
      ownRead.drop()
      favoritesRead.drop()
    },
  }
}
