// Short messages in the component kit's style, placed by the window's width and kept clear of the controls
// the page shown names.
import { MessagePlugin } from 'tdesign-vue-next/es/message/plugin'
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
const options = (text: string) => toastOptions(text, window.innerWidth, false, clearBelow())

export const toast = {
  success: (text: string) => void MessagePlugin.success(options(text)),
  info: (text: string) => void MessagePlugin.info(options(text)),
  warning: (text: string) => void MessagePlugin.warning(options(text)),
  error: (text: string) => void MessagePlugin.error(options(text)),
  successCentred: (text: string) => void MessagePlugin.success(toastOptions(text, window.innerWidth, true)),
}
