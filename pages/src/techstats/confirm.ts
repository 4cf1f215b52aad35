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

interface StageChanger {
  admitsPress(): boolean
  subChangeStage(direction: 'next' | 'pre'): Promise<boolean>
}

/** Asks before a period change; a match that takes no more presses refuses it before anything is asked. */
export function askStage(matches: StageChanger, direction: 'next' | 'pre'): void {
  if (!matches.admitsPress()) return
  const body = t(direction === 'next' ? 'techstats.confirmNext' : 'techstats.confirmPrev')
  ask(t('techstats.stageTitle'), body, () => void matches.subChangeStage(direction))
}
