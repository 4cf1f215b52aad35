// The event square: its query, the 300 ms search delay, the latest-reply rule and the page it shows.
import { onBeforeUnmount, ref, watch } from 'vue'
import { hallApi } from './api'
import { debounce } from './debounce'
import { createLatestRequest } from '@/shell/latest-request'
import { cardsPerPage } from './paging'
import { plazaPageFromReply, type PlazaEvent, type PlazaFilter } from './plaza'

export const searchDelayMs = 300

export function useMarket() {
  const search = ref('')
  const sport = ref<string | undefined>(undefined)
  const filter = ref<PlazaFilter>('')
  const page = ref(1)
  const list = ref<PlazaEvent[]>([])
  const total = ref(0)
  const loading = ref(false)
  const failed = ref(false)
  const latest = createLatestRequest()

  async function load(): Promise<void> {
    const ticket = latest.begin()
    loading.value = true
    failed.value = false
    try {
      const reply = await hallApi.plazaEvents({
        keyword: search.value.trim(),
        sportKey: sport.value ?? '',
        filter: filter.value,
        page: page.value,
        size: cardsPerPage,
      })
      if (!latest.isCurrent(ticket)) return
      const found = plazaPageFromReply(reply)
      list.value = found.list
      total.value = found.total
    } catch {
      if (!latest.isCurrent(ticket)) return
      failed.value = true
      list.value = []
      total.value = 0
    } finally {
      if (latest.isCurrent(ticket)) loading.value = false
    }
  }

  // A new query starts on page 1; when already there the page watcher does not fire, so load at once.
  function restart(): void {
    if (page.value === 1) void load()
    else page.value = 1
  }

  const delayedSearch = debounce(restart, searchDelayMs)

  watch(page, () => void load())
  watch([sport, filter], () => {
    delayedSearch.cancel()
    restart()
  })

  function onSearchInput(): void {
    delayedSearch.trigger()
  }

  onBeforeUnmount(() => {
    delayedSearch.cancel()
    latest.invalidate()
  })

  return { search, sport, filter, page, list, total, loading, failed, load, onSearchInput }
}
