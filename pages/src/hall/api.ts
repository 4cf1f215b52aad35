// The hall's cloud reads and the favourite toggle. All quiet: a failure shows the tab's failed state or
// leaves the data as it was, and a failed toggle is told by the favourites with their own text.
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'
import type { PlazaFilter } from './plaza'

const quiet = { showErrorMessage: false }

export interface PlazaQuery {
  keyword: string
  sportKey: string
  filter: PlazaFilter
  page: number
  size: number
}

export const hallApi = {
  ownEvents: () => cloudApi.get<unknown>(apiPaths.event.list, { ...quiet, params: { scope: 'all', page: 1, size: 50 } }),
  favoriteList: () => cloudApi.get<unknown>(apiPaths.plaza.favoriteList, { ...quiet, params: { page: 1, size: 100 } }),
  plazaEvents: (query: Partial<PlazaQuery>) => cloudApi.get<unknown>(apiPaths.plaza.events, { ...quiet, params: { ...query } }),
  favoriteIds: () => cloudApi.get<unknown>(apiPaths.plaza.favoriteIds, quiet),
  toggleFavorite: (id: number) => cloudApi.post<{ favorited?: unknown }>(apiPaths.plaza.favoriteToggle, { id }, quiet),
}
