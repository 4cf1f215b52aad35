// What a number field of the designer shows and when it applies it. While the user types, the field
// shows the text as typed (empty included): applying every keystroke would turn an emptied field into
// 0 at once and swallow the minus typed next. The value is applied on Enter or when the field loses
// the focus; an empty field then shows the element's value again. A step (arrow key) applies at once.
import { computed, ref, type ComputedRef } from 'vue'

/** How the field reported a change: its own typing, a step, or its rounding of what it was given. */
export type NumberChange = 'input' | 'add' | 'reduce' | 'blur' | 'enter' | 'clear' | 'props'

export interface NumberDraft {
  /** The value the field shows: the typed draft while there is one, else the element's value. */
  shown: ComputedRef<number | undefined>
  change: (value: unknown, how?: NumberChange) => void
  /** Enter or the focus leaving: apply the draft, or drop it when it is empty. */
  settle: () => void
}

function numberOf(value: unknown): number | undefined {
  if (value === undefined || value === null || value === '') return undefined
  const n = Number(value)
  return Number.isFinite(n) ? n : undefined
}

/**
 * `refuse` sees a typed value before it is applied and answers whether it is refused (it tells the user
 * why); a refused value is dropped and the field shows the element's value again.
 */
export function useNumberDraft(
  current: () => number,
  apply: (value: number) => void,
  refuse: (value: number) => boolean = () => false,
): NumberDraft {
  const typing = ref(false)
  const draft = ref<number | undefined>()
  const shown = computed(() => (typing.value ? draft.value : current()))

  function change(value: unknown, how?: NumberChange): void {
    // The field rounding a value it was given is not the user's edit.
    if (how === 'props') return
    const n = numberOf(value)
    if (how === 'add' || how === 'reduce') {
      typing.value = false
      if (n !== undefined) apply(n)
      return
    }
    typing.value = true
    draft.value = n
  }

  function settle(): void {
    if (!typing.value) return
    typing.value = false
    const n = draft.value
    draft.value = undefined
    if (n !== undefined && n !== current() && !refuse(n)) apply(n)
  }

  return { shown, change, settle }
}
