// What other areas use from the cashier.
export { default as CashierDialog } from './CashierDialog.vue'
export { formatAmount, formatPrice, toCents } from './amount'
export { cashierApi, toCashierOrder, type CashierApi, type CashierOrder, type CashierPlatform, type PayReply, type PayWay } from './cashier-api'
export { createOrderPayment, type OrderPayment, type PaymentRun, type PaymentStep } from './payment'
export type { CheckTimers } from './check-loop'
