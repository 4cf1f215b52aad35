// The line between one account and the next in this window. Every window holds its own copy: its account
// store draws the line when the signed-in account leaves (this window's sign-out, another window's relayed
// one, or another account adopted), whichever window the user acted in.
//
// Two things happen at the line. Each area's account data goes back to its empty state and its dialogs
// close (the resets registered here), so the next account never sees or saves the last one's work. And the
// account's generation moves on: the cloud client sends nothing more of a call begun before the line and
// gives its reply to no one, so nothing is updated or shown for an account that is gone.
import { getCurrentScope, onScopeDispose } from 'vue'

let generation = 0
const resets = new Set<() => void>()

/** Which account this window is on: it changes each time the signed-in account leaves. */
export function accountGeneration(): number {
  return generation
}

/**
 * Registers what an area holds for the signed-in account: `reset` clears it and closes its dialogs when
 * that account leaves. Called in a store's setup, the registration ends with the store.
 */
export function resetOnAccountLeft(reset: () => void): void {
  resets.add(reset)
  if (getCurrentScope()) onScopeDispose(() => resets.delete(reset))
}

/** The signed-in account has left this window: the generation moves on and every area is reset. */
export function accountLeft(): void {
  generation += 1
  for (const reset of [...resets]) {
    try {
      reset()
    } catch {
      // One area's failure leaves the others to be cleared.
    }
  }
}

/**
 * Ties one piece of work to the account signed in now, apart from any store or component: `end` runs once
 * when that account leaves. The returned function withdraws it when the work ends first.
 */
export function endWithAccount(end: () => void): () => void {
  const once = () => {
    resets.delete(once)
    end()
  }
  resets.add(once)
  return () => void resets.delete(once)
}
