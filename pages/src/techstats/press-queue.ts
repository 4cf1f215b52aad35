// The scorer's presses, one after the other in the order pressed. A press takes the match and period on
// screen when it is pressed: a record is filed under them however long it waits, and a press whose match
// is no longer the one on screen when its turn comes does nothing (the director, a followed room or a
// subscription may change the match while presses wait behind a slow cloud). An undo pressed while a
// record press is still on its way is meant for that press: when the press fails, the pair comes to
// nothing and the undo must not take back an older record the user never asked to lose.

/** The match and period a press was made in. */
export interface PressedOn {
  matchId: number
  period: string
}

/**
 * Whose record a press files: the team of its side ("team") or the player ("player"). A record in the cloud
 * has the same fields, so one rule picks both the pending press and the filed record an undo takes back.
 */
export interface PressedEntity {
  entityType: string
  entityId: number | undefined
}

export interface PressQueueOptions {
  /** The match and period on screen now. */
  current(): PressedOn
  /**
   * Whether that match still takes presses; asked at the press and again when its turn comes. A refusal
   * tells the user itself.
   */
  admits(matchId: number): boolean
  /** Hears whether presses are waiting or on their way (true from the first until the last has settled). */
  onHeld?(held: boolean): void
}

export type PressWork = (pressed: PressedOn) => Promise<boolean>

export interface PressQueue {
  /** A press that files a record for an entity; resolves true once the cloud has taken it. */
  record(entity: PressedEntity, work: PressWork): Promise<boolean>
  /** An undo: `takes` says which record presses it would take back. */
  undo(takes: (entity: PressedEntity) => boolean, work: PressWork): Promise<boolean>
  /** Any other change of the match (period, colours, players, a chosen record's deletion). */
  change(work: PressWork): Promise<boolean>
  /**
   * Starts every press still waiting at once, each with the match and period it was pressed in, without
   * waiting for the replies of the ones before it (an undo still waits for the press it is meant for). Its
   * account is signing out: the presses must leave while its token holds. Later presses start at once too.
   */
  sendAll(): void
  /** Forgets every press still waiting: their account has left and their calls never end. */
  clear(): void
}

interface PendingPress {
  matchId: number
  entity: PressedEntity
  claimed: boolean
  done: Promise<boolean>
}

export function createPressQueue(options: PressQueueOptions): PressQueue {
  let tail: Promise<unknown> = Promise.resolve()
  const pending: PendingPress[] = []
  // Presses not yet settled, counted per account: a press of an account that has left never settles.
  let unsettled = 0
  let account = 0
  let sendingAll = false
  let startAll!: () => void
  let allStarted = new Promise<void>((resolve) => (startAll = resolve))

  function holding(change: number, of: number): void {
    if (of !== account) return
    const was = unsettled > 0
    unsettled += change
    if (was !== unsettled > 0) options.onHeld?.(unsettled > 0)
  }

  function serialised(work: () => Promise<boolean>): Promise<boolean> {
    const turn = sendingAll ? Promise.resolve() : Promise.race([tail, allStarted])
    const run = turn.then(work, work)
    tail = run.catch(() => undefined)
    const of = account
    holding(1, of)
    const settle = () => holding(-1, of)
    run.then(settle, settle)
    return run
  }

  // Takes the match and period now and runs the work at its turn, while that match is still shown. An
  // admitted press may first claim what it must wait for before its work.
  function press(work: PressWork, claim?: (pressed: PressedOn) => Promise<boolean> | undefined): Promise<boolean> {
    const pressed = options.current()
    if (!options.admits(pressed.matchId)) return Promise.resolve(false)
    const waitFor = claim?.(pressed)
    return serialised(async () => {
      if (waitFor && !(await waitFor)) return false
      if (options.current().matchId !== pressed.matchId) return false
      if (!options.admits(pressed.matchId)) return false
      return work(pressed)
    })
  }

  return {
    record(entity, work) {
      const matchId = options.current().matchId
      const entry: PendingPress = { matchId, entity, claimed: false, done: press(work) }
      pending.push(entry)
      const settle = () => void pending.splice(pending.indexOf(entry), 1)
      entry.done.then(settle, settle)
      return entry.done
    },
    undo(takes, work) {
      return press(work, ({ matchId }) => {
        const meant = [...pending]
          .reverse()
          .find((entry) => entry.matchId === matchId && !entry.claimed && takes(entry.entity))
        if (!meant) return undefined
        meant.claimed = true
        // The failed press told its own failure; the score already shows what the pair leaves.
        return meant.done.catch(() => false)
      })
    },
    change(work) {
      return press(work)
    },
    sendAll() {
      sendingAll = true
      startAll()
    },
    clear() {
      tail = Promise.resolve()
      pending.length = 0
      account += 1
      sendingAll = false
      allStarted = new Promise<void>((resolve) => (startAll = resolve))
      if (unsettled > 0) {
        unsettled = 0
        options.onHeld?.(false)
      }
    },
  }
}
