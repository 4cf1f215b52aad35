import { describe, expect, it } from 'vitest'
import { kitGlobalConfig, type KitTextKey } from './kit-texts'
import { catalogue } from './catalogue-start-source'

const texts = (locale: 'en' | 'zh-cn') => (key: KitTextKey) =>
  (catalogue[locale] as { common: { kit: Record<KitTextKey, string> } }).common.kit[key]

// The texts a page can show from the kit: the QR code's states, the pickers' and selects' placeholders.
const shown = (config: ReturnType<typeof kitGlobalConfig>) => [
  config.qrcode?.scannedText,
  config.qrcode?.expiredText,
  config.qrcode?.refreshText,
  config.datePicker?.placeholder?.date,
  config.select?.placeholder,
  config.timePicker?.placeholder,
  config.input?.placeholder,
]

describe("the kit's own texts", () => {
  it.each([
    ['en', ['Scanned', 'QR code expired', 'Refresh', 'Select a date', 'Please select', 'Select a time', 'Please enter']],
    ['zh-cn', ['已扫描', '二维码过期', '点击刷新', '请选择日期', '请选择', '选择时间', '请输入']],
  ] as const)('come from the catalogue in %s', (locale, expected) => {
    expect(shown(kitGlobalConfig(locale, texts(locale)))).toEqual(expected)
  })

  it("keeps the kit's own locale for what the catalogue does not give", () => {
    expect(kitGlobalConfig('en', texts('en')).dialog?.cancel).toBe('Cancel')
    expect(kitGlobalConfig('zh-cn', texts('zh-cn')).dialog?.cancel).toBe('取消')
  })
})
