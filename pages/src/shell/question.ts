// The window's questions and notices in the component kit's dialog, each tied to the account it was asked
// for. The kit hangs these dialogs off the document body, outside every page: a route change to the sign-in
// page leaves them open and no area's reset reaches them, while their answers hold the last account's ids
// and would be sent with whatever token is current when pressed. So a question closes, unanswered, when its
// account leaves, and an answer that arrives after that (a press on a dialog still fading out) does nothing.
//
// A question asked while nobody is signed in belongs to this window's signed-out stretch: a sign-in is not a
// leave, so it stays and its answer still runs; the next account to leave takes it with it. Such questions
// hold nobody's ids, and the cloud client sends nothing without a token.
import { DialogPlugin, type DialogInstance } from 'tdesign-vue-next'
import { accountGeneration, endWithAccount } from '@/cloud/account-boundary'

export type QuestionTheme = 'default' | 'info' | 'warning' | 'danger' | 'success'

export interface Question {
  header: string
  body: string
  theme?: QuestionTheme
  confirmText: string
  /** The confirm button drawn as a danger button. */
  dangerous?: boolean
  cancelText: string
  /**
   * The confirm button's answer. It runs only while the account the question was asked for is this
   * window's. The question closes at once, unless `busyUntilDone`: then it stays with the confirm button
   * spinning until the answer's work has ended.
   */
  onConfirm: () => void | Promise<void>
  busyUntilDone?: boolean
  /** Any other answer: the cancel button, the cross or Escape. Never run when the account's leaving closes it. */
  onCancel?: () => void
}

export interface Notice {
  header: string
  body: string
  theme?: QuestionTheme
  confirmText: string
  /** Run when the user closes the notice, by its button or otherwise, while its account is this window's. */
  onClose?: () => void
}

/** A question on screen: `close` takes it away unanswered. */
export interface AskedQuestion {
  close(): void
}

// Open while it is on screen and unanswered; an answer or the account's leaving ends it for good.
function tieToAccount(): { answerable: () => boolean; end: () => void; onEnd: (fn: () => void) => void } {
  const asked = accountGeneration()
  let open = true
  let ending: (() => void) | null = null
  const end = () => {
    if (!open) return
    open = false
    withdraw()
    ending?.()
  }
  const withdraw = endWithAccount(end)
  return {
    answerable: () => open && accountGeneration() === asked,
    end,
    onEnd: (fn) => (ending = fn),
  }
}

/** Asks a yes-or-no question; see `Question` for what each answer does. */
export function ask(question: Question): AskedQuestion {
  const tie = tieToAccount()
  const confirmBtn = (loading: boolean) => ({
    content: question.confirmText,
    ...(question.dangerous ? { theme: 'danger' as const } : {}),
    ...(loading ? { loading: true } : {}),
  })
  let working = false
  const dialog: DialogInstance = DialogPlugin.confirm({
    header: question.header,
    body: question.body,
    theme: question.theme ?? 'default',
    confirmBtn: confirmBtn(false),
    cancelBtn: question.cancelText,
    attach: 'body',
    onConfirm: () => {
      if (working) return
      if (!tie.answerable()) return tie.end()
      if (!question.busyUntilDone) {
        tie.end()
        void question.onConfirm()
        return
      }
      working = true
      dialog.update({ confirmBtn: confirmBtn(true) })
      void Promise.resolve()
        .then(question.onConfirm)
        .finally(tie.end)
    },
    onClose: () => {
      // Closed while its confirmed work runs: the work goes on; the question only leaves the screen.
      const answerable = !working && tie.answerable()
      tie.end()
      if (answerable) question.onCancel?.()
    },
  })
  tie.onEnd(() => dialog.destroy())
  return { close: tie.end }
}

/** Shows a notice with one button. */
export function tell(notice: Notice): AskedQuestion {
  const tie = tieToAccount()
  const closed = () => {
    const answerable = tie.answerable()
    tie.end()
    if (answerable) notice.onClose?.()
  }
  const dialog: DialogInstance = DialogPlugin.alert({
    header: notice.header,
    body: notice.body,
    theme: notice.theme ?? 'default',
    confirmBtn: notice.confirmText,
    attach: 'body',
    onConfirm: closed,
    onClose: closed,
  })
  tie.onEnd(() => dialog.destroy())
  return { close: tie.end }
}
