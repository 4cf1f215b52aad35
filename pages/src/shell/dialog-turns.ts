// The openings of a dialog (or of a view) that saves to the cloud. Each opening is a turn of its own: a
// save's reply may come back after the user cancelled that dialog and opened another (a slow cloud), and
// then it may close, busy or rebind only the turn it was started from, never the dialog shown now.
//
// A save whose outcome is not known (no answer in time, a dropped connection, the cloud's own fault) may
// still have been made. It is not told as a failure: the list it would have added to is read again at
// once, and once more before the next save of that dialog goes out, so the user sees, and the dialog's
// checks use, what the cloud holds instead of a list that may lack it.
import { computed, onBeforeUnmount, reactive, ref, watch, type Ref } from 'vue'
import { t } from './catalogue'
import { toast } from './toast'

export interface DialogTurns {
  /** The turn of the dialog shown now, or of the last one shown. */
  readonly turn: Ref<number>
  /** True while a request started from the shown turn runs. */
  readonly busy: Readonly<Ref<boolean>>
  /** Shows the dialog as a new turn. */
  open(): number
  /** Whether that turn is still the dialog on screen. */
  isOpen(turn: number): boolean
  /** Closes the dialog when it still shows that turn; without a turn, whatever it shows (the user's own close). */
  close(turn?: number): void
  /** Closes the dialog and ends every turn: their account has left, and their requests never end. */
  forget(): void
  /** Runs work for a turn, which shows as busy until it ends and `holdMs` more have passed. */
  busyWhile<T>(turn: number, work: () => Promise<T>, holdMs?: number): Promise<T>
  /**
   * A save whose outcome is not known: tells the user so, and reads again, with `reread`, what it may have
   * added; `beforeSend` reads it once more before the next save.
   */
  notKnown(reread: () => Promise<unknown>): void
  /**
   * Call before sending a save: after a save not known, reads again what it may have added (the cloud may
   * have made it only after the answer was given up). False when that read failed: nothing may be sent.
   */
  beforeSend(): Promise<boolean>
}

export function createDialogTurns(shown: Ref<boolean>): DialogTurns {
  const turn = ref(0)
  // Several turns can have a request in flight at once: one each.
  const running = reactive(new Map<number, number>())
  const busy = computed(() => (running.get(turn.value) ?? 0) > 0)
  // The read owed before the next save, after one whose outcome is not known.
  let owed: (() => Promise<unknown>) | null = null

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
      owed = null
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
    notKnown(reread) {
      owed = reread
      toast.warning(t('common.saveNotKnown'))
      void reread().catch(() => undefined)
    },
    async beforeSend() {
      const reread = owed
      if (!reread) return true
      try {
        await reread()
      } catch {
        return false
      }
      if (owed === reread) owed = null
      return true
    },
  }
}

/** The turns of a dialog whose visibility its parent holds (a `visible` property): each showing is a turn. */
export function turnsFollowing(visible: () => boolean): DialogTurns {
  const shown = ref(false)
  const turns = createDialogTurns(shown)
  watch(
    visible,
    (now) => {
      if (now && !shown.value) turns.open()
      else if (!now) turns.close()
    },
    { immediate: true },
  )
  return turns
}

/** The one turn of a view that shows from its mount until it is gone. */
export function mountedTurn(): { turns: DialogTurns; turn: number } {
  const turns = createDialogTurns(ref(false))
  const turn = turns.open()
  onBeforeUnmount(() => turns.close(turn))
  return { turns, turn }
}
