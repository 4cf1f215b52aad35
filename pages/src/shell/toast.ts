// Short messages at the top of the window, in the component kit's style.
import { MessagePlugin } from 'tdesign-vue-next/es/message/plugin'

const shownForMs = 3000

export const toast = {
  success: (text: string) => void MessagePlugin.success(text, shownForMs),
  info: (text: string) => void MessagePlugin.info(text, shownForMs),
  warning: (text: string) => void MessagePlugin.warning(text, shownForMs),
  error: (text: string) => void MessagePlugin.error(text, shownForMs),
}
