// Loads that can overlap (a search delay, a filter, the pager, a retry) number their requests; only the
// reply of the latest one is applied, so an older slow reply never overwrites a newer list.
export interface LatestRequest {
  begin(): number
  isCurrent(ticket: number): boolean
  // Makes every outstanding ticket stale, for example when the tab is left.
  invalidate(): void
}

export function createLatestRequest(): LatestRequest {
  let counter = 0
  return {
    begin: () => ++counter,
    isCurrent: (ticket) => ticket === counter,
    invalidate: () => {
      counter += 1
    },
  }
}
