// Cloud calls of the material market. List loads are quiet; the views keep what they show on failure.
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'
import type { Choice, MarketItem, MyPublication, MyPublicationDetail, PageReply, UseReply } from './types'

const QUIET = { showErrorMessage: false }

function pageOf<T>(reply: unknown): PageReply<T> {
  const raw = (reply && typeof reply === 'object' ? reply : {}) as { total?: unknown; list?: unknown }
  const total = Number(raw.total)
  return {
    total: Number.isFinite(total) && raw.total !== undefined && raw.total !== null ? total : undefined,
    list: Array.isArray(raw.list) ? (raw.list.filter((x) => x && typeof x === 'object') as T[]) : [],
  }
}

export interface MarketFilters {
  categoryId?: number
  sportId?: number
  keyword: string
  priceType: '' | 'free' | 'paid'
  sort: 'new' | 'hot'
}

const orNothing = (value: unknown) => (value === null || value === '' ? undefined : value)

export const marketApi = {
  async categories(): Promise<Choice[]> {
    return pageOf<Choice>(await cloudApi.get(apiPaths.market.categoryList, QUIET)).list
  },
  async sports(): Promise<Choice[]> {
    return pageOf<Choice>(await cloudApi.get(apiPaths.sport.list, { ...QUIET, params: { page: 1, size: 200 } })).list
  },
  async list(page: number, size: number, filters: MarketFilters): Promise<PageReply<MarketItem>> {
    const params = {
      page,
      size,
      categoryId: orNothing(filters.categoryId),
      sportId: orNothing(filters.sportId),
      keyword: filters.keyword.trim() || undefined,
      priceType: filters.priceType,
      sort: filters.sort,
    }
    return pageOf<MarketItem>(await cloudApi.get(apiPaths.market.list, { ...QUIET, params }))
  },
  detail: (id: number) => cloudApi.get<MarketItem>(apiPaths.market.detail(id), QUIET),
  use: (id: number) => cloudApi.post<UseReply>(apiPaths.market.use(id), {}),
  buy: (id: number) => cloudApi.post<{ purchased?: number; orderNo?: string }>(apiPaths.market.buy(id), {}),
  async purchased(page: number, size: number): Promise<PageReply<{ materialId: number }>> {
    return pageOf(await cloudApi.get(apiPaths.market.purchasedList, { ...QUIET, params: { page, size } }))
  },
  async myList(page: number, size: number, status: number): Promise<PageReply<MyPublication>> {
    return pageOf<MyPublication>(await cloudApi.get(apiPaths.market.myList, { ...QUIET, params: { page, size, status } }))
  },
  myDetail: (id: number) => cloudApi.get<MyPublicationDetail>(apiPaths.market.myDetail(id), QUIET),
  publish: (body: unknown) => cloudApi.post<{ id?: number }>(apiPaths.market.publish, body),
  edit: (id: number, body: unknown) => cloudApi.post<unknown>(apiPaths.market.edit(id), body),
  upload: (file: File) => cloudApi.upload<{ filePath?: string; url?: string }>(apiPaths.upload, 'file', file),
}
