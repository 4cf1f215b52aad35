import { describe, expect, it, vi } from 'vitest'
import { createSerialQueue, QUEUED_CALL_LIMIT_MS, parseControlRequest, replies, sourceReply } from './control'

const inner = (type: string, data?: unknown) => JSON.stringify(data === undefined ? { type } : { type, data })

describe('parseControlRequest', () => {
  it.each([
    ['the list', inner('get-all-windows-list'), { type: 'get-all-windows-list' }],
    ['a switch', inner('switch-float-window', { window_id: 'screen:1' }), { type: 'switch-float-window', window_id: 'screen:1' }],
    ['a close', inner('close-float-window'), { type: 'close-float-window' }],
    [
      'a screen click, its four keys only',
      inner('click-screen', { x_ratio: 0.5, y_ratio: 0.5, screen_id: 'screen:1', type: 'left', extra: 1 }),
      { type: 'click-screen', args: { x_ratio: 0.5, y_ratio: 0.5, screen_id: 'screen:1', type: 'left' } },
    ],
    [
      'a window click, its five keys',
      inner('click-window', { window_id: 'window:7', x_ratio: 0.1, y_ratio: 0.2, window_ratio: 1.5, type: 'right' }),
      { type: 'click-window', args: { x_ratio: 0.1, y_ratio: 0.2, window_id: 'window:7', window_ratio: 1.5, type: 'right' } },
    ],
    [
      'a scroll on a window',
      inner('scroll-window', { window_id: 'window:7', x_ratio: 0, y_ratio: 1, direction: 'down', distance: 3, window_ratio: 1 }),
      { type: 'scroll-window', onWindow: true, args: { x_ratio: 0, y_ratio: 1, window_id: 'window:7', direction: 'down', distance: 3, window_ratio: 1 } },
    ],
    [
      'a scroll on the screen',
      inner('scroll-window', { window_id: 'screen:1', x_ratio: 0, y_ratio: 1, direction: 'up', distance: 1, window_ratio: 1 }),
      { type: 'scroll-window', onWindow: false, args: { x_ratio: 0, y_ratio: 1, window_id: 'screen:1', direction: 'up', distance: 1, window_ratio: 1 } },
    ],
  ])('reads %s', (_, text, expected) => {
    expect(parseControlRequest(text)).toEqual(expected)
  })

  it.each([
    ['text that is not JSON', '{oops'],
    ['an unknown request', inner('reboot')],
    ['a switch without a window', inner('switch-float-window', {})],
    ['a list that is no record', '[1,2]'],
    ['nothing', undefined],
  ])('ignores %s', (_, text) => {
    expect(parseControlRequest(text)).toBeNull()
  })
})

describe('replies', () => {
  it('are the texts the app reads, keys in order', () => {
    expect([
      replies.sourceListed({ id: 'screen:1' }, 3),
      replies.sourceListFailed('boom'),
      replies.added('screen:1'),
      replies.addFailed('window:9'),
      replies.closed(),
      replies.clicked(true),
      replies.clicked(false),
      replies.scrolled(true),
      replies.scrolled(false),
    ]).toEqual([
      '{"type":"get-all-windows-list-success","data":{"source":{"id":"screen:1"},"count":3}}',
      '{"type":"get-all-windows-list-error","data":{"error":"boom"}}',
      '{"type":"add-window-success","data":{"window_id":"screen:1"}}',
      '{"type":"add-window-error","data":{"window_id":"window:9"}}',
      '{"type":"close-float-window-success","message":"关闭悬浮窗口成功"}',
      '{"type":"click-window-success","message":"点击窗口成功"}',
      '{"type":"click-window-fail","message":"点击窗口失败"}',
      '{"type":"scroll-window-success","message":"滚动窗口成功"}',
      '{"type":"scroll-window-fail","message":"滚动窗口失败"}',
    ])
  })

  it('send a source whose reply is too large without its thumbnail', () => {
    const source = { displayId: '', id: 'window:1', isScreen: false, name: 'a', thumbnail: 'x'.repeat(100) }
    const small = (text: string) => text.length < 100
    expect(JSON.parse(sourceReply(source, 2, small)).data.source).toEqual({ ...source, thumbnail: '' })
    expect(JSON.parse(sourceReply(source, 2, () => true)).data.source).toEqual(source)
  })
})

describe('createSerialQueue', () => {
  it('runs each task after the previous one has settled, failures included', async () => {
    const run = createSerialQueue()
    const order: string[] = []
    let release!: () => void
    const first = run(() => new Promise<void>((resolve) => (release = () => (order.push('switch'), resolve()))))
    const failing = run(async () => {
      order.push('failing')
      throw new Error('x')
    })
    const last = run(async () => void order.push('close'))
    await Promise.resolve()
    expect(order).toEqual([])
    release()
    await Promise.all([first, failing, last])
    expect(order).toEqual(['switch', 'failing', 'close'])
  })

  it('moves on when a task has waited past the limit', async () => {
    vi.useFakeTimers()
    try {
      const run = createSerialQueue()
      const order: string[] = []
      void run(() => new Promise<void>(() => order.push('never answers')))
      const stop = run(async () => void order.push('stop'))
      await vi.advanceTimersByTimeAsync(QUEUED_CALL_LIMIT_MS - 1)
      expect(order).toEqual(['never answers'])
      await vi.advanceTimersByTimeAsync(1)
      await stop
      expect(order).toEqual(['never answers', 'stop'])
    } finally {
      vi.useRealTimers()
    }
  })
})
