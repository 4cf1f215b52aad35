// The sign-out's time limits, as one contract. A sign-out first ends, with the account's token, what the
// account set going (presses other windows still hold, then a broadcast's relays, pushes, pulls and seat),
// then clears the account:
// - `handOffMs`: how long it waits for the windows that hold work for the account to say they have sent it,
//   before it stops the console (whose exit closes those windows).
// - `workMs`: how long the account store waits for that ending work before it clears the account anyway.
// - `consoleExitMs`: how long the ending work waits for a stopped director console to exit before it ends
//   the broadcast in the cloud regardless.
// - `requestMs`: the time-out of each ending request.
// - `quitMs`: how long a quit of the application (the main window's close, a stop signal) waits for a
//   sign-out under way: its ending work, then the console's stop (about 1.5 s at most) and the host
//   forgetting the account, so that workMs + 2 s <= quitMs.
// Every ending leaves at once, together, by the time the console's wait runs out, so each has its reply
// or its time-out before the store stops waiting: handOffMs + consoleExitMs + requestMs <= workMs.
export const signOutLimits = {
  handOffMs: 1_000,
  workMs: 11_000,
  consoleExitMs: 3_000,
  requestMs: 7_000,
  quitMs: 13_000,
} as const
