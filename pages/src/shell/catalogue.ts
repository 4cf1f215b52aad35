// The message catalogue of this window, there before any route chunk loads, and its language.
import { createI18n } from 'vue-i18n'
import { resolveLocale, type Locale } from './messages'
import { catalogue } from './catalogue-source'

export const localeStorageKey = 'app-locale'

function storedLocale(): Locale {
  try {
    return resolveLocale(window.localStorage.getItem(localeStorageKey))
  } catch {
    return 'zh-cn'
  }
}

// Warnings stay off: a key missing in "en" shows its "zh-cn" text by design.
export const i18n = createI18n({
  legacy: false,
  locale: storedLocale(),
  fallbackLocale: 'zh-cn',
  missingWarn: false,
  fallbackWarn: false,
  messages: catalogue,
})

// Texts for code outside components (toasts from stores and the cloud client).
export const t = (key: string, values?: Record<string, unknown>): string =>
  values ? i18n.global.t(key, values) : i18n.global.t(key)

// The document names its language, so the host's own dialogs (the file picker among them) speak it too.
export function markDocumentLanguage(language: Locale, root: HTMLElement | undefined = globalThis.document?.documentElement): void {
  if (root) root.lang = language === 'en' ? 'en' : 'zh-CN'
}

markDocumentLanguage(storedLocale())

export function currentLocale(): Locale {
  return resolveLocale(i18n.global.locale.value)
}

// Switches this window at once and stores the choice; other open windows keep theirs until reopened.
export function setLocale(language: Locale): void {
  i18n.global.locale.value = resolveLocale(language)
  markDocumentLanguage(resolveLocale(language))
  try {
    window.localStorage.setItem(localeStorageKey, resolveLocale(language))
  } catch {
    // Without page storage the choice lasts as long as the window.
  }
}
