// State of the material views while they are mounted: the local library, the market with its filters,
// and (main hall) the purchased set. Components render; these own loading and errors.
import { computed, reactive, ref, shallowRef } from 'vue'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { createWindow } from '@/shell/window-client'
import { marketApi, type MarketFilters } from './market-api'
import { createPagedList, initialPagedState, walkPurchased } from './paged-list'
import { listMaterials } from './store-commands'
import type { Choice, MarketItem, MaterialEntry, MyPublication } from './types'

export const MARKET_PAGE_SIZE = 12

export function useLocalLibrary() {
  const entries = ref<MaterialEntry[]>([])
  // A library the host could not list is not an empty one: the old list stays, told as not read.
  const read = createReadTracker(reactive(unreadStatus()))
  const loading = computed(() => read.status.reading)
  async function reload(): Promise<void> {
    await read.run(listMaterials, (list) => (entries.value = list))
  }
  return { entries, loading, read: read.status, reload }
}

export type LocalLibrary = ReturnType<typeof useLocalLibrary>

export function useMarket() {
  const filters = reactive<MarketFilters>({ categoryId: undefined, sportId: undefined, keyword: '', priceType: '', sort: 'new' })
  const state = reactive(initialPagedState<MarketItem>())
  const list = createPagedList<MarketItem>((page, size) => marketApi.list(page, size, filters), MARKET_PAGE_SIZE, state)
  const categories = shallowRef<Choice[]>([])
  const sports = shallowRef<Choice[]>([])
  // A filter whose choices could not be read says so in its list rather than offering none.
  const choicesFailed = reactive({ categories: false, sports: false })
  async function loadChoices(): Promise<void> {
    await Promise.all([
      marketApi.categories().then(
        (v) => ((categories.value = v), (choicesFailed.categories = false)),
        () => (choicesFailed.categories = true),
      ),
      marketApi.sports().then(
        (v) => ((sports.value = v), (choicesFailed.sports = false)),
        () => (choicesFailed.sports = true),
      ),
    ])
  }
  return { filters, state, list, categories, sports, choicesFailed, loadChoices }
}

export type Market = ReturnType<typeof useMarket>

export function useMyPublications() {
  const status = ref(-1)
  const state = reactive(initialPagedState<MyPublication>())
  const list = createPagedList<MyPublication>((page, size) => marketApi.myList(page, size, status.value), MARKET_PAGE_SIZE, state)
  return { status, state, list }
}

export type MyPublications = ReturnType<typeof useMyPublications>

// The ids the user bought. A walk that failed part-way keeps the set it had and marks it not read: until
// the cloud has answered, a material without the "purchased" badge is not known to be unbought.
export function usePurchasedSet() {
  const ids = shallowRef<Set<number>>(new Set())
  const read = createReadTracker(reactive(unreadStatus()))
  async function reload(): Promise<void> {
    await read.run(
      () => walkPurchased((page, size) => marketApi.purchased(page, size)),
      (found) => (ids.value = found),
    )
  }
  return { ids, read: read.status, reload }
}

// The designer, on a new design or on a local material; a failure to open is not reported.
export function openDesigner(localId?: string): void {
  const route = '/plugin/material-designer' + (localId ? `?load=${encodeURIComponent(localId)}` : '')
  void createWindow({ name: 'material-designer', route, width: 1280, height: 800, maximized: true }).catch(() => undefined)
}
