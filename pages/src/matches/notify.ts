// Error and success toasts of the match and camera pages, in the component kit's style.
import { MessagePlugin } from 'tdesign-vue-next'

export function toastError(text: string): void {
  void MessagePlugin.error(text)
}

export function toastSuccess(text: string): void {
  void MessagePlugin.success(text)
}

export function toastWarning(text: string): void {
  void MessagePlugin.warning(text)
}
