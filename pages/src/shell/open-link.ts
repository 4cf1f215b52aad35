// Links that leave the application for the user's browser.
import { t } from './catalogue'
import { toast } from './toast'
import { openUrlToBrowser } from './window-client'

/**
 * Opens a link in the user's browser and says so when nothing on this desktop can open it (the launcher
 * is missing or fails), rather than leaving the click without an answer.
 */
export async function openLinkInBrowser(url: string): Promise<boolean> {
  try {
    await openUrlToBrowser(url)
    return true
  } catch {
    toast.error(t('common.openLinkFailed'))
    return false
  }
}
