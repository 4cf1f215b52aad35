// The user centre's cloud calls: traffic summary, package offers and both purchases.
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'

export const loadTrafficSummary = () => cloudApi.get<unknown>(apiPaths.traffic.summary, { showErrorMessage: false })

export const loadPackageOffers = () => cloudApi.get<unknown>(apiPaths.traffic.packages)

// The order number of a purchase reply, or '' when it carries none.
export function orderNoOf(reply: unknown): string {
  const no = reply && typeof reply === 'object' ? (reply as { cashierOrderNo?: unknown }).cashierOrderNo : undefined
  return typeof no === 'string' || (typeof no === 'number' && Number.isFinite(no)) ? String(no) : ''
}

// An offer id that is no positive integer never reaches a path; it reads as a reply without an order.
export const buyPackage = (id: number) =>
  Number.isInteger(id) && id > 0 ? cloudApi.post<unknown>(apiPaths.traffic.packageBuy(id)) : Promise.resolve(null)

export const buyPushChannels = (count: number, months: number) =>
  cloudApi.post<unknown>(apiPaths.traffic.pushChannelBuy, { count, months })
