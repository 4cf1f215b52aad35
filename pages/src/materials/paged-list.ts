// A list loaded page by page (the market, my publications). Every load is numbered and only the latest
// one applies, so a slow page 1 of an old filter never replaces a newer list; the page number moves on
// only when a page arrived; a press of "load more" while a page is loading is ignored; failures keep the
// list as it was.
import { createLatestRequest } from '@/shell/latest-request'
import type { PageReply } from './types'

export interface PagedState<T> {
  list: T[]
  total: number
  page: number
  loading: boolean // page 1
  loadingMore: boolean
}

export interface PagedList<T> {
  readonly state: PagedState<T>
  reload(): Promise<void>
  more(): Promise<void>
  hasMore(): boolean
  invalidate(): void
}

export function initialPagedState<T>(): PagedState<T> {
  return { list: [], total: 0, page: 0, loading: false, loadingMore: false }
}

export function createPagedList<T>(
  fetch: (page: number, size: number) => Promise<PageReply<T>>,
  size: number,
  state: PagedState<T> = initialPagedState<T>(),
): PagedList<T> {
  const latest = createLatestRequest()

  async function load(page: number): Promise<void> {
    const ticket = latest.begin()
    state.loading = page === 1
    state.loadingMore = page > 1
    try {
      const reply = await fetch(page, size)
      if (!latest.isCurrent(ticket)) return
      state.list = page === 1 ? reply.list : [...state.list, ...reply.list]
      state.total = reply.total ?? state.list.length
      state.page = page
    } catch {
      // The list stays as it was.
    } finally {
      if (latest.isCurrent(ticket)) {
        state.loading = false
        state.loadingMore = false
      }
    }
  }

  return {
    state,
    reload: () => load(1),
    more: () => (state.loading || state.loadingMore ? Promise.resolve() : load(state.page + 1)),
    hasMore: () => state.list.length < state.total,
    invalidate: () => latest.invalidate(),
  }
}

// The ids of everything the user bought, walked page by page. It ends at an empty or short page, when
// the pages cover `total`, or at the page cap (a cloud that always answers full pages cannot keep it
// walking); any failure rejects, so the caller keeps the set it had.
export async function walkPurchased(
  fetch: (page: number, size: number) => Promise<PageReply<{ materialId: number }>>,
  size = 50,
  pageCap = 40,
): Promise<Set<number>> {
  const ids = new Set<number>()
  for (let page = 1; page <= pageCap; page++) {
    const reply = await fetch(page, size)
    for (const item of reply.list) {
      const id = Number(item.materialId)
      if (Number.isFinite(id)) ids.add(id)
    }
    if (reply.list.length < size) break
    if (reply.total !== undefined && page * size >= reply.total) break
  }
  return ids
}
