// The component kit's own texts (placeholders, empty lists, the QR code's states) in the window's language
// and in our words: the kit's English ones are lower-case fragments ("please select", "scanned"), so the
// catalogue gives every text a page can show, over the kit's own locale for the rest.
import type { GlobalConfigProvider } from 'tdesign-vue-next'
import enConfig from 'tdesign-vue-next/es/locale/en_US'
import zhConfig from 'tdesign-vue-next/es/locale/zh_CN'

export type KitTextKey =
  | 'qrExpired'
  | 'qrRefresh'
  | 'qrScanned'
  | 'pleaseSelect'
  | 'pleaseEnter'
  | 'selectDate'
  | 'selectMonth'
  | 'selectYear'
  | 'selectTime'
  | 'noData'
  | 'loading'
  | 'imageFailed'
  | 'imageLoading'

export function kitGlobalConfig(locale: string, text: (key: KitTextKey) => string): GlobalConfigProvider {
  const base = (locale === 'en' ? enConfig : zhConfig) as unknown as Required<GlobalConfigProvider>
  const list = { empty: text('noData'), loadingText: text('loading'), placeholder: text('pleaseSelect') }
  return {
    ...base,
    qrcode: { ...base.qrcode, expiredText: text('qrExpired'), refreshText: text('qrRefresh'), scannedText: text('qrScanned') },
    select: { ...base.select, ...list },
    cascader: { ...base.cascader, ...list },
    treeSelect: { ...base.treeSelect, ...list },
    input: { ...base.input, placeholder: text('pleaseEnter') },
    timePicker: { ...base.timePicker, placeholder: text('selectTime') },
    datePicker: {
      ...base.datePicker,
      placeholder: {
        ...base.datePicker.placeholder,
        date: text('selectDate'),
        month: text('selectMonth'),
        year: text('selectYear'),
      },
    },
    empty: { ...base.empty, titleText: { ...base.empty.titleText, empty: text('noData') } },
    image: { ...base.image, errorText: text('imageFailed'), loadingText: text('imageLoading') },
  } as GlobalConfigProvider
}
