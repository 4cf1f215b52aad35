// Tells the host that the account's ending work runs: a quit meanwhile (the main window's close, a stop
// signal) hides the windows and waits for it, at most `limitMs`, so that the endings still reach the cloud
// with the account's token and the account is still signed out on this computer.
import { emit } from '@/bridge'

export const endingWorkEvent = 'account:ending-work'

export async function whileEndingWork<T>(limitMs: number, work: () => Promise<T>): Promise<T> {
  // Without the host there is nothing to hold; the work runs all the same.
  await emit(endingWorkEvent, { active: true, limitMs }).catch(() => undefined)
  try {
    return await work()
  } finally {
    await emit(endingWorkEvent, { active: false }).catch(() => undefined)
  }
}
