import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'

const warnings = vi.hoisted(() => [] as string[])
vi.mock('@/shell/toast', () => ({ toast: { warning: (text: string) => warnings.push(text) } }))

import NumberField from './NumberField.vue'

// The field as the properties panel holds it: the element's value goes in, an applied value changes
// the element, and the element's (rounded) value comes back to the field.
function panelWith(start: number, limits: { min?: number; max?: number } = {}) {
  const applied: number[] = []
  const Panel = defineComponent(() => {
    const value = ref(start)
    return () =>
      h(NumberField, { value: value.value, decimalPlaces: 0, ...limits, onApply: (v: number) => (applied.push(v), (value.value = Math.round(v))) })
  })
  return { wrapper: mount(Panel, { attachTo: document.body }), applied }
}

let mounted: VueWrapper | undefined
afterEach(() => mounted?.unmount())

async function typeText(input: HTMLInputElement, text: string): Promise<void> {
  input.value = text
  input.dispatchEvent(new Event('input'))
  await flushPromises()
}

async function key(input: HTMLInputElement, name: string): Promise<void> {
  input.dispatchEvent(new KeyboardEvent('keydown', { key: name, code: name }))
  await flushPromises()
}

async function leave(input: HTMLInputElement, how: 'Enter' | 'blur'): Promise<void> {
  if (how === 'Enter') return key(input, 'Enter')
  input.blur()
  await flushPromises()
}

describe('a number field of the designer', () => {
  it.each([
    // [what the user does, each text as typed, how the field is left, applied, shown after]
    ['empties X and types -50', ['', '-', '-5', '-50'], 'Enter', [-50], '-50'],
    ['empties 旋转 and types -90', ['', '-', '-9', '-90'], 'blur', [-90], '-90'],
    ['empties the field and leaves it', [''], 'blur', [], '600'],
    ['empties the field and presses Enter', [''], 'Enter', [], '600'],
    ['types the value it already has', ['60', '600'], 'blur', [], '600'],
    ['types a fraction into a whole-number field', ['', '1', '12', '12.'], 'Enter', [12], '12'],
  ] as const)('%s', async (_, texts, how, applied, shown) => {
    const panel = panelWith(600)
    mounted = panel.wrapper
    const input = panel.wrapper.get('input').element as HTMLInputElement
    input.focus()
    await nextTick()
    for (const text of texts) {
      await typeText(input, text)
      // The field keeps what is typed, and nothing reaches the element before Enter or the blur.
      expect(input.value).toBe(text)
      expect(panel.applied).toEqual([])
    }
    await leave(input, how)
    expect(panel.applied).toEqual(applied)
    if (how === 'Enter') input.blur()
    await flushPromises()
    expect(input.value).toBe(shown)
  })

  it.each([
    // [limits, typed, applied, the message]
    [{ min: 0 }, '-5', [], ['不能小于 0']],
    [{ min: 1, max: 20 }, '21', [], ['不能大于 20']],
    [{ min: 0 }, '0', [0], []],
    [{ min: -85, max: 85 }, '-85', [-85], []],
  ] as const)('with limits %o, typing %s applies %o and tells %o', async (limits, text, applied, told) => {
    warnings.length = 0
    const panel = panelWith(600, limits)
    mounted = panel.wrapper
    const input = panel.wrapper.get('input').element as HTMLInputElement
    input.focus()
    await typeText(input, text)
    await leave(input, 'Enter')
    expect(panel.applied).toEqual(applied)
    expect(warnings).toEqual(told)
    input.blur()
    await flushPromises()
    // A refused value leaves the element's own on show.
    if (applied.length === 0) expect(input.value).toBe('600')
  })

  it('applies a step of the arrow keys at once', async () => {
    const panel = panelWith(600)
    mounted = panel.wrapper
    const input = panel.wrapper.get('input').element as HTMLInputElement
    input.focus()
    await key(input, 'ArrowUp')
    await key(input, 'ArrowDown')
    await key(input, 'ArrowDown')
    expect(panel.applied).toEqual([601, 600, 599])
  })
})

describe("the field's own rounding of a value it was given", () => {
  it('is no edit: the field follows the element and leaving it applies nothing', async () => {
    const applied: number[] = []
    const value = ref(12.345)
    const Panel = defineComponent(() => () => h(NumberField, { value: value.value, decimalPlaces: 0, onApply: (v: number) => applied.push(v) }))
    mounted = mount(Panel, { attachTo: document.body })
    await flushPromises()
    const input = mounted.get('input').element as HTMLInputElement
    // The element moves on the canvas: the field shows where it is now.
    value.value = 30
    await flushPromises()
    expect(input.value).toBe('30')
    input.focus()
    await flushPromises()
    input.blur()
    await flushPromises()
    expect(applied).toEqual([])
  })
})
