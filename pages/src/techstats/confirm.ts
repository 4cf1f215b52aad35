// The window's yes-or-no questions, in the component kit's dialog.
import { DialogPlugin } from 'tdesign-vue-next'
import { t } from '@/shell/catalogue'

export function ask(header: string, body: string, onConfirm: () => void, confirmText = t('common.confirm')): void {
  const dialog = DialogPlugin.confirm({
    header,
    body,
    theme: 'warning',
    confirmBtn: confirmText,
    cancelBtn: t('common.cancel'),
    onConfirm: () => {
      dialog.destroy()
      onConfirm()
    },
    onClose: () => dialog.destroy(),
  })
}

export function askStage(direction: 'next' | 'pre', onConfirm: () => void): void {
  ask(t('techstats.stageTitle'), t(direction === 'next' ? 'techstats.confirmNext' : 'techstats.confirmPrev'), onConfirm)
}
