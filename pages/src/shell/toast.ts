// Short messages in the component kit's style, placed by the window's width.
import { MessagePlugin } from 'tdesign-vue-next/es/message/plugin'
import { toastOptions } from './toast-placement'

const options = (text: string) => toastOptions(text, window.innerWidth)

export const toast = {
  success: (text: string) => void MessagePlugin.success(options(text)),
  info: (text: string) => void MessagePlugin.info(options(text)),
  warning: (text: string) => void MessagePlugin.warning(options(text)),
  error: (text: string) => void MessagePlugin.error(options(text)),
  successCentred: (text: string) => void MessagePlugin.success(toastOptions(text, window.innerWidth, true)),
}
