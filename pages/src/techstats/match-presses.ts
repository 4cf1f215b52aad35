// The statistics window's presses as its account and its match allow them: each waits its turn in the
// press queue; a match that has ended or was cancelled refuses them, saying why; presses still waiting when
// the account signs out leave at once, with its token, while the sign-out waits for them; and the next
// account's presses queue afresh.
import { holdAccountWork } from '@/cloud/account-work'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import { pressRefusalOf } from '@/matches'
import { t } from '@/shell/catalogue'
import { toast } from '@/shell/toast'
import { createPressQueue, type PressedOn, type PressQueue } from './press-queue'

export interface MatchPressesOptions {
  /** The match and period on screen now. */
  current(): PressedOn
  /** The status of the match on screen. */
  status(): unknown
}

export interface MatchPresses extends PressQueue {
  /** Whether the match on screen takes presses; a refusal says why. */
  admitsPress(): boolean
}

export function createMatchPresses(options: MatchPressesOptions): MatchPresses {
  function admitsPress(): boolean {
    const refusal = pressRefusalOf(options.status())
    if (refusal === undefined) return true
    toast.warning(t(refusal))
    return false
  }

  const holder = holdAccountWork(() => queue.sendAll())
  const queue = createPressQueue({
    current: options.current,
    admits: admitsPress,
    onHeld: (held) => holder.setHeld(held),
  })
  // Presses of the last account never end, so the next account's presses queue afresh.
  resetOnAccountLeft(() => queue.clear())
  return { ...queue, admitsPress }
}
