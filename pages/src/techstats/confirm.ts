// The window's yes-or-no questions, through the shell's questions (tied to the account they were asked for).
import { t } from '@/shell/catalogue'
import { ask as askShell } from '@/shell/question'

export function ask(header: string, body: string, onConfirm: () => void, confirmText = t('common.confirm')): void {
  askShell({ header, body, theme: 'warning', confirmText, cancelText: t('common.cancel'), onConfirm })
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
