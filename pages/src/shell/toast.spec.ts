import { beforeEach, describe, expect, it, vi } from 'vitest'

type Shown = { content: string; duration?: number; onDurationEnd?: () => void }
const fakes = vi.hoisted(() => ({ shown: [] as { kind: string; options: Shown }[] }))
vi.mock('tdesign-vue-next/es/message/plugin', () => {
  const record = (kind: string) => (options: Shown) => (fakes.shown.push({ kind, options }), Promise.resolve({}))
  return { MessagePlugin: { success: record('success'), info: record('info'), warning: record('warning'), error: record('error') } }
})

import { toast } from './toast'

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
