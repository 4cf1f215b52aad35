// The cashier's cloud calls. The order read is quiet (the dialog shows its own text); pay and status
// failures show the client's toast unless the caller asks for quiet.
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'

export type CashierPlatform = 'pc' | 'android'

export interface PayWay {
  type: string
  name: string
}

export interface CashierOrder {
  title: string
  amount: number
  balance: number
  payWays: PayWay[]
  orderNo?: string
}

export interface PayReply {
  paid?: number
  qrCode?: string
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value)
}

function amountOf(value: unknown): number {
  const number = typeof value === 'number' ? value : Number(value)
  return Number.isFinite(number) ? number : 0
}

// The cloud's reply made safe to show: a missing list is no ways, odd entries are left out.
export function toCashierOrder(reply: unknown): CashierOrder {
  const raw = (reply && typeof reply === 'object' ? reply : {}) as Record<string, unknown>
  const ways = Array.isArray(raw.payWays) ? raw.payWays : []
  return {
    title: text(raw.title),
    amount: amountOf(raw.amount),
    balance: amountOf(raw.balance),
    payWays: ways
      .filter((way): way is Record<string, unknown> => !!way && typeof way === 'object' && typeof way.type === 'string')
      .map((way) => ({ type: String(way.type), name: text(way.name) || String(way.type) })),
    orderNo: raw.orderNo === undefined ? undefined : text(raw.orderNo),
  }
}

export interface CashierApi {
  readOrder(orderNo: string): Promise<CashierOrder>
  pay(orderNo: string, channel: string, options?: { quiet?: boolean }): Promise<PayReply>
  status(orderNo: string, payType: string, options?: { quiet?: boolean }): Promise<boolean>
}

export function cashierApi(platform: CashierPlatform): CashierApi {
  return {
    async readOrder(orderNo) {
      const reply = await cloudApi.get(apiPaths.cashier.order(orderNo), { params: { platform }, showErrorMessage: false })
      return toCashierOrder(reply)
    },
    async pay(orderNo, channel, options = {}) {
      const reply = await cloudApi.post<PayReply>(
        apiPaths.cashier.pay,
        { orderNo, channel, platform },
        options.quiet ? { showErrorMessage: false } : {},
      )
      return reply ?? {}
    },
    async status(orderNo, payType, options = {}) {
      const reply = await cloudApi.post<{ payStatus?: number }>(
        apiPaths.cashier.status,
        { orderNo, payType },
        options.quiet ? { showErrorMessage: false } : {},
      )
      return Number(reply?.payStatus) === 1
    },
  }
}
