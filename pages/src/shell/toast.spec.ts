import { beforeEach, describe, expect, it, vi } from 'vitest'

type Shown = { content: string; duration?: number; onDurationEnd?: () => void }
const fakes = vi.hoisted(() => ({ shown: [] as { kind: string; options: Shown }[] }))
vi.mock('tdesign-vue-next/es/message/plugin', () => {
  const record = (kind: string) => (options: Shown) => (fakes.shown.push({ kind, options }), Promise.resolve({}))
  return { MessagePlugin: { success: record('success'), info: record('info'), warning: record('warning'), error: record('error') } }
})

import { installFakeBridge } from '@/bridge/fake'
import { toast } from './toast'

const bridge = installFakeBridge({ get_current_window_name: 'main' })
const notified = () => bridge.emitted.filter((e) => e.event === 'desktop-notification').map((e) => e.payload)
const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('messages on screen', () => {
  beforeEach(() => {
    // Each case starts with nothing on screen.
    for (const { options } of fakes.shown.splice(0)) options.onDurationEnd?.()
  })

  it('shows a text asked for fifty times once while it is on screen, and again once it has gone', () => {
    for (let i = 0; i < 50; i++) toast.error('素材不存在或数据已损坏')
    expect(fakes.shown).toHaveLength(1)
    fakes.shown[0].options.onDurationEnd?.()
    toast.error('素材不存在或数据已损坏')
    expect(fakes.shown).toHaveLength(2)
  })

  it.each([
    ['another text', () => toast.error('保存失败')],
    ['the same text as another kind', () => toast.warning('素材不存在或数据已损坏')],
  ])('still shows %s', (_name, other) => {
    toast.error('素材不存在或数据已损坏')
    other()
    expect(fakes.shown).toHaveLength(2)
  })

  it.each([
    ['the usual time', undefined, 3000],
    ['the longer time its caller asks', 5000, 5000],
  ])('holds a message for %s', (_name, asked, held) => {
    toast.warning('机位 1 当前网络为对称型 NAT', asked)
    expect(fakes.shown[0].options.duration).toBe(held)
  })
})

// The window may be hidden (the main window during a broadcast): the host shows the desktop notification
// only then, so every caller's message is handed on, naming the window it belongs to.
describe('messages a hidden window cannot show', () => {
  beforeEach(() => {
    for (const { options } of fakes.shown.splice(0)) options.onDurationEnd?.()
    bridge.emitted.splice(0)
  })

  it.each([
    ['an error', () => toast.error('获取机位列表失败'), { body: '获取机位列表失败', level: 'error', window: 'main' }],
    ['a warning', () => toast.warning('请先选择赛事'), { body: '请先选择赛事', level: 'warning', window: 'main' }],
    ['a notice', () => toast.info('当前已是最新版本'), { body: '当前已是最新版本', level: 'info', window: 'main' }],
  ])('%s goes to the desktop too', async (_name, show, payload) => {
    show()
    await settle()
    expect(notified()).toEqual([payload])
  })

  it('a success stays in the window; a text repeated while on screen is handed on once', async () => {
    toast.success('保存成功')
    for (let i = 0; i < 5; i++) toast.error('新增机位未能完成，请稍后重试')
    await settle()
    expect(notified()).toEqual([{ body: '新增机位未能完成，请稍后重试', level: 'error', window: 'main' }])
  })
})
