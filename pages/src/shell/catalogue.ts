// The message catalogue of this window: the shell's groups and every area's group, merged before any
// route chunk loads. Add an area's module to `areaGroups` when it has texts.
import { createI18n } from 'vue-i18n'
import { buildCatalogue, commonMessages, resolveLocale, toolboxMessages, type Locale } from './messages'
import loginMessages from '@/login/messages'
import mainMessages from '@/hall/messages'
import updaterMessages from '@/updater/messages'
import liveMessages from '@/live/messages'
import gamesMessages from '@/matches/messages'
import designerMessages from '@/designer/messages'
import cameraMessages from '@/cameras/messages'
import toolPageMessages from '@/help/messages'
import cashierMessages from '@/cashier/messages'
import remoteMessages from '@/remote/messages'
import techstatsMessages from '@/techstats/messages'
import certificationMessages from '@/certification/messages'
import userCenterMessages from '@/user-center/messages'
import assistantMessages from '@/assistants/messages'

export const localeStorageKey = 'app-locale'

const areaGroups = [
  loginMessages,
  mainMessages,
  updaterMessages,
  liveMessages,
  gamesMessages,
  cameraMessages,
  toolPageMessages,
  cashierMessages,
  remoteMessages,
  techstatsMessages,
  designerMessages,
  certificationMessages,
  userCenterMessages,
  assistantMessages,
]

export const catalogue = buildCatalogue([commonMessages, toolboxMessages, ...areaGroups])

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
