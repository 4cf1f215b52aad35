// A match that has ended (status 2) or was cancelled (3) keeps its data as it is: no press changes it,
// whether it comes from the statistics window or from the console's statistics shortcuts.

/** 2 or 3 for a match that takes no more presses, else 0. */
export type ClosedStatus = 0 | 2 | 3

export function closedStatusOf(status: unknown): ClosedStatus {
  return status === 2 || status === 3 ? status : 0
}

/** The catalogue key of the text that refuses a press on a match with this status; none when it takes presses. */
export function pressRefusalOf(status: unknown): string | undefined {
  const closed = closedStatusOf(status)
  if (closed === 0) return undefined
  return closed === 2 ? 'games.closed.ended' : 'games.closed.cancelled'
}
