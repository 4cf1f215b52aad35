// Where a window goes once its user is signed in: the main window to the hall at its full size, a tool
// window back to its own page at its own size. Only the main window ever shows the hall.
import { hallMinimumSize, hallWindowSize, signInWindowSize } from '@/shell/main-window-size'
import { toolWindowById } from '@/shell/tool-windows'

export interface LeaveTarget {
  route: string
  width: number
  height: number
  // The smallest size the target page's layout holds at.
  minimum: { width: number; height: number }
}

export const mainWindowSize = hallWindowSize
export const loginWindowSize = signInWindowSize

export function leaveTarget(windowLabel: string): LeaveTarget | null {
  if (windowLabel === 'main' || windowLabel === '') return { route: '/', ...mainWindowSize, minimum: hallMinimumSize }
  const entry = toolWindowById(windowLabel)
  if (!entry) return null
  const { width, height, minWidth, minHeight } = entry.window
  return { route: entry.route, width, height, minimum: { width: minWidth, height: minHeight } }
}
