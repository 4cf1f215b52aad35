// The texts a square card shows, in the interface language. Apart from plaza.ts, whose rules the favourites
// hook uses without the catalogue.
import { t } from '@/shell/catalogue'
import { feeYuan, type PlazaEvent, type PlazaStatus } from './plaza'

export function feeLine(event: Pick<PlazaEvent, 'broadcastFee' | 'needApply'>): string {
  const fee = Number(event.broadcastFee)
  const price = fee > 0 ? t('main.plaza.fee', { amount: feeYuan(fee) }) : t('main.plaza.free')
  return `${price} · ${event.needApply ? t('main.plaza.needApply') : t('main.plaza.noApply')}`
}

export function plazaStatusLabel(status: PlazaStatus): string {
  return t(`main.plaza.status.${status}`)
}
