// The event square: its query, the 300 ms search delay, the latest-reply rule and the page it shows.
// A page the cloud did not give is not an empty square: the cards and the page shown stay, the read is
// marked not read, and a retry reads the page that was asked for again.
import { onBeforeUnmount, reactive, ref, watch } from 'vue'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { hallApi } from './api'
import { debounce } from './debounce'
import { cardsPerPage } from './paging'
import { plazaPageFromReply, type PlazaEvent, type PlazaFilter } from './plaza'

export const searchDelayMs = 300

export function useMarket() {
  const search = ref('')
  const sport = ref<string | undefined>(undefined)
  const filter = ref<PlazaFilter>('')
  // The page whose cards are shown (the pager's); the page asked for moves on to it only once it came.
  const page = ref(1)
  const list = ref<PlazaEvent[]>([])
  const total = ref(0)
  const read = createReadTracker(reactive(unreadStatus()))
  let asked = 1

  async function load(): Promise<void> {
    const at = asked
    await read.run(
      () =>
        hallApi.plazaEvents({
          keyword: search.value.trim(),
          sportKey: sport.value ?? '',
          filter: filter.value,
          page: at,
          size: cardsPerPage,
        }),
      (reply) => {
        const found = plazaPageFromReply(reply)
        list.value = found.list
        total.value = found.total
        page.value = at
      },
    )
  }

  function goTo(target: number): void {
    asked = target
    void load()
  }

  // A new query starts on page 1.
  const restart = () => goTo(1)
  const delayedSearch = debounce(restart, searchDelayMs)

  watch([sport, filter], () => {
    delayedSearch.cancel()
    restart()
  })

  function onSearchInput(): void {
    delayedSearch.trigger()
  }

  onBeforeUnmount(() => {
    delayedSearch.cancel()
    read.drop()
  })

  return { search, sport, filter, page, list, total, status: read.status, load, goTo, onSearchInput }
}
