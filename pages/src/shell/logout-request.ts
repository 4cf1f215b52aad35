// Signing out from a tool window. A tool window cannot run the sign-out itself: it stops the director
// console first, the console's exit makes the host close every plugin window, and the page dies before it
// has cleared the account. So it asks the main window, which outlives the console, to sign out.
import { emitToAll, onAppEvent } from './window-client'

export const logoutRequestEvent = 'account:logout-request'

let installed = false

// Installed once by the main window; `logout` is the account store's.
export async function installLogoutRequestHandler(logout: () => Promise<void>): Promise<void> {
  if (installed) return
  installed = true
  await onAppEvent(logoutRequestEvent, () => {
    logout().catch(() => undefined)
  })
}

// Asks the main window to sign out; when the request cannot be raised, signs out here instead.
export async function requestLogout(fallback: () => Promise<void>): Promise<void> {
  try {
    await emitToAll(logoutRequestEvent, null)
  } catch {
    await fallback()
  }
}
