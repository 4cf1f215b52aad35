// English counts agree with their number; Chinese has one form for every count.
import { describe, expect, it } from 'vitest'
import { createI18n } from 'vue-i18n'
import { catalogue } from '@/shell/catalogue-source'

type Translate = (key: string, values: Record<string, unknown>, plural: number) => string

function translator(locale: string): Translate {
  const options = { legacy: false, locale, fallbackLocale: 'zh-cn', missingWarn: false, fallbackWarn: false, messages: catalogue }
  const { global } = createI18n(options as never) as unknown as { global: { t: Translate } }
  return (key, values, plural) => global.t(key, values, plural)
}

describe('counted texts', () => {
  const en = translator('en')
  const zh = translator('zh-cn')

  it.each([
    ['certification.apply.chances', 'n', ['0 changes left', '1 change left', '2 changes left'], ' 剩余修改机会：1 次 '],
    ['certification.chancesLine', 'n', [
      '0 changes left; resubmit for review after changing',
      '1 change left; resubmit for review after changing',
      '2 changes left; resubmit for review after changing',
    ], ' 剩余修改机会：1 次，修改后可重新提交审核 '],
    ['cashier.waiting', 'left', [
      'Waiting for the payment… (0 checks left)',
      'Waiting for the payment… (1 check left)',
      'Waiting for the payment… (2 checks left)',
    ], ' 等待支付结果…（剩余 1 次查询） '],
  ])('%s', (key, name, english, chineseOne) => {
    expect([0, 1, 2].map((count) => en(key, { [name]: count }, count))).toEqual(english)
    expect(zh(key, { [name]: 1 }, 1)).toBe(chineseOne)
  })
})
