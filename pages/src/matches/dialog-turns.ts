// The openings of one of the manager's dialogs. Each opening is a turn of its own: a save's reply may come
// back after the producer cancelled that dialog and opened another (a slow cloud), and then it may close,
// busy or rebind only the turn it was started from, never the dialog shown now.
import { computed, reactive, ref, type Ref } from 'vue'

export interface DialogTurns {
  /** The turn of the dialog shown now, or of the last one shown. */
  readonly turn: Ref<number>
  /** True while a request started from the shown turn runs. */
  readonly busy: Readonly<Ref<boolean>>
  /** Shows the dialog as a new turn. */
  open(): number
  /** Whether that turn is still the dialog on screen. */
  isOpen(turn: number): boolean
  /** Closes the dialog when it still shows that turn; without a turn, whatever it shows (the producer's own close). */
  close(turn?: number): void
  /** Closes the dialog and ends every turn: their account has left, and their requests never end. */
  forget(): void
  /** Runs work for a turn, which shows as busy until it ends and `holdMs` more have passed. */
  busyWhile<T>(turn: number, work: () => Promise<T>, holdMs?: number): Promise<T>
}

export function createDialogTurns(shown: Ref<boolean>): DialogTurns {
  const turn = ref(0)
  // Several turns can have a request in flight at once: one each.
  const running = reactive(new Map<number, number>())
  const busy = computed(() => (running.get(turn.value) ?? 0) > 0)

  const end = (of: number) => {
    const left = (running.get(of) ?? 1) - 1
    if (left > 0) running.set(of, left)
    else running.delete(of)
  }

  return {
    turn,
    busy,
    open() {
      turn.value += 1
      shown.value = true
      return turn.value
    },
    isOpen: (of) => shown.value && turn.value === of,
    close(of) {
      if (of === undefined || of === turn.value) shown.value = false
    },
    forget() {
      turn.value += 1
      running.clear()
      shown.value = false
    },
    async busyWhile(of, work, holdMs = 0) {
      running.set(of, (running.get(of) ?? 0) + 1)
      try {
        return await work()
      } finally {
        if (holdMs > 0) setTimeout(() => end(of), holdMs)
        else end(of)
      }
    },
  }
}
