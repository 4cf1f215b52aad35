import { describe, expect, it, vi } from 'vitest'
import { visibleToolBarButtons, defaultToolBarIcons } from './toolbox-buttons'
import { updateCheckToast } from './update-check'
import { stopWhenGone } from './use-app-event'
import { toolBarIcons, toolWindows } from './tool-windows'

describe('title-bar buttons', () => {
  it.each([
    ['the default list elsewhere', defaultToolBarIcons, 'linux', ['help', 'inform', 'setting', 'minus', 'max', 'close']],
    ['only help, notifications and settings on macOS', defaultToolBarIcons, 'darwin', ['help', 'inform', 'setting']],
    ['always in the fixed order', ['close', 'pin', 'help'], 'win32', ['help', 'pin', 'close']],
    ['unknown keys dropped', ['close', 'bogus'], 'linux', ['close']],
    ['a tool bar on macOS keeps nothing of the window buttons', ['pin', 'minus', 'close'], 'darwin', []],
  ])('%s', (_name, icons, platform, expected) => {
    expect(visibleToolBarButtons(icons, platform)).toEqual(expected)
  })

  it.each([
    ['scorekeeper', ['pin', 'minus', 'close']],
    ['games', ['pin', 'minus', 'max', 'close']],
    ['user-center', ['pin', 'minus', 'close']],
    ['certification-center', ['pin', 'minus', 'max', 'close']],
  ])('the tool window %s draws %j', (id, expected) => {
    expect(toolBarIcons(toolWindows[id])).toEqual(expected)
  })
})

describe('update-check toasts', () => {
  it.each([
    ['error', { kind: 'error', key: 'toolbox.checkFailed' }],
    ['update-not-available', { kind: 'info', key: 'toolbox.latest' }],
    ['update-available', { kind: 'success', key: 'toolbox.newVersion' }],
    [{ status: 'update-available' }, { kind: 'success', key: 'toolbox.newVersion' }],
    ['checking', null],
    [null, null],
  ])('%j shows %j', (payload, expected) => {
    expect(updateCheckToast(payload)).toEqual(expected)
  })
})

describe('listening while a component is shown', () => {
  it('stops a listener that arrives after the component went', async () => {
    const unlisten = vi.fn()
    let arrive!: (stop: () => void) => void
    const stop = stopWhenGone(new Promise((resolve) => (arrive = resolve)))
    stop()
    arrive(unlisten)
    await Promise.resolve()
    await Promise.resolve()
    expect(unlisten).toHaveBeenCalledTimes(1)
  })

  it('stops a listener in place when the component goes', async () => {
    const unlisten = vi.fn()
    const stop = stopWhenGone(Promise.resolve(unlisten))
    await Promise.resolve()
    await Promise.resolve()
    expect(unlisten).not.toHaveBeenCalled()
    stop()
    expect(unlisten).toHaveBeenCalledTimes(1)
  })
})
