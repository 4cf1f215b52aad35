import { describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { mount } from '@vue/test-utils'

const toasts = vi.hoisted(() => [] as string[])
vi.mock('./toast', () => ({ toast: { warning: (text: string) => toasts.push(`warning:${text}`) } }))

import { CloudError, outcomeUnknown } from '@/cloud/api'
import { createDialogTurns, mountedTurn, turnsFollowing } from './dialog-turns'

function held<T>() {
  let release!: (value: T) => void
  const promise = new Promise<T>((resolve) => (release = resolve))
  return { promise, release }
}

describe('the turns of a dialog', () => {
  // A save started in the first opening; the user then does something; the save's reply lands and closes
  // the opening it came from.
  type Turns = ReturnType<typeof createDialogTurns>
  it.each([
    ['waits', () => undefined, true, false],
    ['closes the dialog and opens it again', (turns: Turns) => (turns.close(), turns.open()), false, true],
    ['closes the dialog', (turns: Turns) => turns.close(), true, false],
  ])('the user %s: the reply acts only on its own opening', async (_name, then, busyMeanwhile, shownAfter) => {
    const shown = ref(false)
    const turns = createDialogTurns(shown)
    const first = turns.open()
    const reply = held<void>()
    const saving = turns.busyWhile(first, async () => {
      await reply.promise
      turns.close(first)
    })
    expect(turns.busy.value).toBe(true)
    then(turns)
    expect(turns.busy.value).toBe(busyMeanwhile)
    reply.release()
    await saving
    expect(turns.busy.value).toBe(false)
    expect(shown.value).toBe(shownAfter)
  })

  it('keeps each opening busy on its own while both of their saves run', async () => {
    const turns = createDialogTurns(ref(false))
    const first = turns.open()
    const a = held<void>()
    const one = turns.busyWhile(first, () => a.promise)
    const second = turns.open()
    expect(turns.busy.value).toBe(false)
    const b = held<void>()
    const two = turns.busyWhile(second, () => b.promise)
    expect(turns.busy.value).toBe(true)
    a.release()
    await one
    expect(turns.busy.value).toBe(true)
    b.release()
    await two
    expect(turns.busy.value).toBe(false)
  })

  it('forgets every opening when the account leaves', async () => {
    const shown = ref(false)
    const turns = createDialogTurns(shown)
    const first = turns.open()
    void turns.busyWhile(first, () => new Promise(() => undefined))
    turns.forget()
    expect([shown.value, turns.busy.value, turns.isOpen(first)]).toEqual([false, false, false])
  })
})

describe('a save whose outcome is not known', () => {
  it('is told once, read back at once, and read again before the next save goes out', async () => {
    toasts.length = 0
    const turns = createDialogTurns(ref(false))
    const reread = vi.fn(async () => undefined)
    expect(await turns.beforeSend()).toBe(true)
    expect(reread).not.toHaveBeenCalled()
    turns.notKnown(reread)
    expect(toasts).toEqual(['warning:未能确认是否已保存，已重新读取列表，请核对后再提交'])
    expect(reread).toHaveBeenCalledTimes(1)
    expect(await turns.beforeSend()).toBe(true)
    expect(reread).toHaveBeenCalledTimes(2)
    // Read once before the save that follows; later saves go out as usual.
    expect(await turns.beforeSend()).toBe(true)
    expect(reread).toHaveBeenCalledTimes(2)
  })

  it('lets nothing be sent while the list cannot be read, and tries again at the next save', async () => {
    const turns = createDialogTurns(ref(false))
    let readable = false
    const reread = vi.fn(async () => {
      if (!readable) throw new Error('down')
    })
    turns.notKnown(reread)
    expect(await turns.beforeSend()).toBe(false)
    readable = true
    expect(await turns.beforeSend()).toBe(true)
    expect(await turns.beforeSend()).toBe(true)
    expect(reread).toHaveBeenCalledTimes(3)
  })

  it.each([
    ['no answer (a time-out, a dropped connection)', new CloudError('请求超时，请稍后重试', { kind: 'timeout' }), true],
    ['the cloud failed (502)', new CloudError('服务暂时不可用，请稍后重试', { status: 502, kind: 'server' }), true],
    ['an answer that is no envelope', new CloudError('网络请求错误', { status: 200, kind: 'malformed' }), true],
    ['a refusal in the envelope', new CloudError('号码重复', { code: 500, status: 200, kind: 'refused' }), false],
    ['an HTTP refusal (404)', new CloudError('操作失败', { status: 404, kind: 'refused' }), false],
    ['a lost sign-in', new CloudError('登录过期', { code: 401, told: true, kind: 'signed-out' }), false],
    ['anything else thrown (a reply our own code could not read)', new Error('bad input'), true],
  ])('%s: not known is %s', (_name, error, unknown) => {
    expect(outcomeUnknown(error)).toBe(unknown)
  })
})

describe('openings held by others', () => {
  it('follows a visible property: each showing is a new turn', async () => {
    const visible = ref(false)
    let turns!: ReturnType<typeof turnsFollowing>
    mount(defineComponent({ setup: () => ((turns = turnsFollowing(() => visible.value)), () => h('div')) }))
    visible.value = true
    await nextTick()
    const first = turns.turn.value
    expect(turns.isOpen(first)).toBe(true)
    visible.value = false
    await nextTick()
    visible.value = true
    await nextTick()
    expect(turns.isOpen(first)).toBe(false)
    expect(turns.isOpen(turns.turn.value)).toBe(true)
  })

  it('a view is one turn, over once it is unmounted', () => {
    let own!: ReturnType<typeof mountedTurn>
    const view = mount(defineComponent({ setup: () => ((own = mountedTurn()), () => h('div')) }))
    expect(own.turns.isOpen(own.turn)).toBe(true)
    view.unmount()
    expect(own.turns.isOpen(own.turn)).toBe(false)
  })
})
