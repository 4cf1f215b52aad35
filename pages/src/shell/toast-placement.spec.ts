import { describe, expect, it } from 'vitest'
import { toastOptions } from './toast-placement'

describe('where a toast shows', () => {
  it.each([
    ['the sign-in window (360 wide) puts it near the bottom, off the subtitle', 360, { placement: 'bottom', offset: [0, -24] }],
    ['the widest narrow window', 480, { placement: 'bottom', offset: [0, -24] }],
    ['the hall keeps the kit\'s top placement', 980, {}],
    ['a tool window keeps it too', 560, {}],
  ])('%s', (_name, width, placed) => {
    expect(toastOptions('已发送', width)).toEqual({ content: '已发送', duration: 3000, style: { pointerEvents: 'none' }, ...placed })
  })

  it.each([360, 430, 980])('a centred toast shows in the middle of a %i-wide window', (width) => {
    expect(toastOptions('撤销成功', width, true)).toEqual({ content: '撤销成功', duration: 3000, placement: 'center', style: { pointerEvents: 'none' } })
  })

  it.each([
    ['below the hall\'s tab strip', 980, 89.4, { offset: [0, 66] }],
    ['a strip that ends above the kit\'s place keeps it there', 980, 10, { offset: [0, 0] }],
    ['nothing to keep clear of: the kit\'s own top placement', 980, 0, {}],
    ['the narrow window keeps its bottom placement', 360, 89, { placement: 'bottom', offset: [0, -24] }],
  ])('clear of the controls at the top: %s', (_name, width, clearBelow, placed) => {
    expect(toastOptions('已保存', width, false, clearBelow)).toEqual({ content: '已保存', duration: 3000, style: { pointerEvents: 'none' }, ...placed })
  })
})
