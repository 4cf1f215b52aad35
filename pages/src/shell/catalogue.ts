// The message catalogue of this window and its language. The window starts with the texts of its first
// views; the areas' texts come with the first route that needs them (`loadAreaTexts`).
import { createI18n } from 'vue-i18n'
import { locales, resolveLocale, type Locale } from './messages'
import { catalogue } from './catalogue-start-source'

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
  // A copy of the start part's map of languages: the areas' texts replace its entries, not the module's.
  messages: { ...catalogue },
})

let areaTexts: Promise<void> | undefined

// Adds the areas' texts to this window, once; every caller waits for the same load. A load that fails
// (which a packed resource should not) is tried again by the next caller, and meanwhile the page shows
// what it has rather than nothing.
export function loadAreaTexts(): Promise<void> {
  areaTexts ??= import('./catalogue-area-source').then(
    ({ catalogue: areas }) => {
      // Whole groups are added beside the start part's: nothing is merged key by key or copied.
      for (const locale of locales) {
        i18n.global.setLocaleMessage(locale, { ...(i18n.global.getLocaleMessage(locale) as object), ...areas[locale] } as never)
      }
    },
    (error: unknown) => {
      areaTexts = undefined
      console.error('the area texts failed to load', error)
    },
  )
  return areaTexts
}

// Texts for code outside components (toasts from stores and the cloud client).
export const t = (key: string, values?: Record<string, unknown>): string =>
  values ? i18n.global.t(key, values) : i18n.global.t(key)

// The document names its language, so the host's own dialogs (the file picker among them) speak it too.
export function markDocumentLanguage(language: Locale, root: HTMLElement | undefined = globalThis.document?.documentElement): void {
  if (root) root.lang = language === 'en' ? 'en' : 'zh-CN'
}

export function currentLocale(): Locale {
  return resolveLocale(i18n.global.locale.value)
}

markDocumentLanguage(currentLocale())

// Switches this window at once and stores the choice; other open windows keep theirs until reopened.
export function setLocale(language: Locale): void {
  const locale = resolveLocale(language)
  i18n.global.locale.value = locale
  markDocumentLanguage(locale)
  try {
    window.localStorage.setItem(localeStorageKey, locale)
  } catch {
    // Without page storage the choice lasts as long as the window.
  }
}
