// A delay that restarts with each call and can be cancelled when the tab is left.
export interface Debounced {
  trigger(): void
  cancel(): void
  pending(): boolean
}

export function debounce(action: () => void, delayMs: number): Debounced {
  let timer: ReturnType<typeof setTimeout> | undefined
  return {
    trigger() {
      if (timer !== undefined) clearTimeout(timer)
      timer = setTimeout(() => {
        timer = undefined
        action()
      }, delayMs)
    },
    cancel() {
      if (timer !== undefined) clearTimeout(timer)
      timer = undefined
    },
    pending: () => timer !== undefined,
  }
}
