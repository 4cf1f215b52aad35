// Short messages in the component kit's style, placed by the window's width and kept clear of the controls
// the page shown names. A window may be hidden while its page works (the main window during a broadcast):
// every message but a success also goes to the desktop, which shows it only while this window is hidden.
import type { MessageOptions } from 'tdesign-vue-next'
import { MessagePlugin } from 'tdesign-vue-next/es/message/plugin'
import { notifyDesktop } from './desktop-notification'
import { toastOptions } from './toast-placement'

let controlsOnTop: (() => HTMLElement | null | undefined) | null = null

// A page whose top holds controls a toast must not cover names them while it is shown; the returned
// function forgets them again (a later page's own naming stays).
export function keepToastsClearOf(controls: () => HTMLElement | null | undefined): () => void {
  controlsOnTop = controls
  return () => {
    if (controlsOnTop === controls) controlsOnTop = null
  }
}

const clearBelow = () => controlsOnTop?.()?.getBoundingClientRect().bottom ?? 0
// A caller may hold a message longer than the usual time (the director's stream and network warnings).
const options = (text: string, durationMs?: number) => ({
  ...toastOptions(text, window.innerWidth, false, clearBelow()),
  ...(durationMs ? { duration: durationMs } : {}),
})

// A message already on screen is not stacked again: requests repeated by a hub client (fifty openings of
// one missing material) would otherwise fill the window with copies of one text. It may show again once
// it has gone.
const onScreen = new Set<string>()

function show(kind: 'success' | 'info' | 'warning' | 'error', shown: MessageOptions): void {
  const text = String(shown.content)
  const key = `${kind}\n${text}`
  if (onScreen.has(key)) return
  // A success answers what the user just did where they are looking; the rest must reach them anywhere.
  if (kind !== 'success') notifyDesktop(kind, text)
  onScreen.add(key)
  const gone = () => void onScreen.delete(key)
  void MessagePlugin[kind]({ ...shown, onDurationEnd: gone, onCloseBtnClick: gone }).catch(gone)
}

export const toast = {
  success: (text: string, durationMs?: number) => show('success', options(text, durationMs)),
  info: (text: string, durationMs?: number) => show('info', options(text, durationMs)),
  warning: (text: string, durationMs?: number) => show('warning', options(text, durationMs)),
  error: (text: string, durationMs?: number) => show('error', options(text, durationMs)),
  successCentred: (text: string) => show('success', toastOptions(text, window.innerWidth, true)),
}
