import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { accountLeft } from '@/cloud/account-boundary'
import { ask, tell } from './question'

// The kit's own dialog in the document: the tests press its buttons as a user does.
const button = (which: 'confirm' | 'cancel' | 'close') => {
  const selector = { confirm: '.t-dialog__confirm', cancel: '.t-dialog__cancel', close: '.t-dialog__close' }[which]
  const found = document.querySelector<HTMLElement>(selector)
  if (!found) throw new Error(`no ${which} button`)
  return found
}
const press = async (which: 'confirm' | 'cancel' | 'close') => {
  button(which).click()
  await flushPromises()
}
const waitUntilGone = async () => {
  // The kit removes a closed dialog after its fade.
  await expect.poll(() => document.querySelectorAll('.t-dialog').length, { timeout: 2000 }).toBe(0)
}

function asked(options: { busyUntilDone?: boolean; work?: Promise<void> } = {}) {
  const answers: string[] = []
  ask({
    header: '删除',
    body: '确认删除助理「 机位老李 」吗？',
    theme: 'danger',
    dangerous: true,
    confirmText: '删除',
    cancelText: '取消',
    busyUntilDone: options.busyUntilDone,
    onConfirm: () => {
      answers.push('confirm')
      return options.work
    },
    onCancel: () => void answers.push('cancel'),
  })
  return answers
}

afterEach(async () => {
  await waitUntilGone().catch(() => undefined)
  document.body.innerHTML = ''
})

describe('a question tied to its account', () => {
  it.each([
    ['confirm', ['confirm']],
    ['cancel', ['cancel']],
    ['close', ['cancel']],
  ] as const)('answered with %s by the account that was asked runs that answer once and closes', async (which, expected) => {
    const answers = asked()
    await flushPromises()
    expect(document.body.textContent).toContain('确认删除助理「 机位老李 」吗？')
    const pressed = button(which)
    pressed.click()
    pressed.click()
    await flushPromises()
    expect(answers).toEqual(expected)
    await waitUntilGone()
  })

  it('closes unanswered when its account leaves, and a press that lands after that does nothing', async () => {
    const answers = asked()
    await flushPromises()
    const confirm = button('confirm')
    const cancel = button('cancel')
    accountLeft()
    // The dialog fades out before the kit removes it: its buttons still take presses meanwhile.
    confirm.click()
    cancel.click()
    await flushPromises()
    expect(answers).toEqual([])
    await waitUntilGone()
  })

  it('asked while nobody is signed in (after an account left), it is answered as any other', async () => {
    accountLeft()
    const answers = asked()
    await flushPromises()
    await press('confirm')
    expect(answers).toEqual(['confirm'])
  })

  it('a question from before the leave does not take the next question with it, nor the other way round', async () => {
    const first = asked()
    await flushPromises()
    accountLeft()
    await waitUntilGone()
    const second = asked()
    await flushPromises()
    await press('confirm')
    expect(first).toEqual([])
    expect(second).toEqual(['confirm'])
  })

  it('with its work still running keeps the confirm button busy, ignores a second press, and closes when the work ends', async () => {
    let finish!: () => void
    const work = new Promise<void>((resolve) => (finish = resolve))
    const answers = asked({ busyUntilDone: true, work })
    await flushPromises()
    await press('confirm')
    await press('confirm')
    expect(answers).toEqual(['confirm'])
    expect(button('confirm').className).toContain('t-is-loading')
    finish()
    await flushPromises()
    await waitUntilGone()
  })

  it('closed by the account leaving while its work runs, the work is not undone and nothing else runs', async () => {
    let finish!: () => void
    const work = new Promise<void>((resolve) => (finish = resolve))
    const answers = asked({ busyUntilDone: true, work })
    await flushPromises()
    await press('confirm')
    accountLeft()
    await waitUntilGone()
    finish()
    await flushPromises()
    expect(answers).toEqual(['confirm'])
  })
})

describe('a notice tied to its account', () => {
  it('tells its close while the account is the one it was shown for, and is taken away silently when the account leaves', async () => {
    const closes: string[] = []
    tell({ header: '提示', body: '您已在其他设备开播', confirmText: '知道了', onClose: () => void closes.push('first') })
    await flushPromises()
    await press('confirm')
    expect(closes).toEqual(['first'])
    await waitUntilGone()

    tell({ header: '提示', body: '您已在其他设备开播', confirmText: '知道了', onClose: () => void closes.push('second') })
    await flushPromises()
    const confirm = button('confirm')
    accountLeft()
    confirm.click()
    await flushPromises()
    expect(closes).toEqual(['first'])
    await waitUntilGone()
  })
})
