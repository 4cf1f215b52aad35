// Where a window goes once its user is signed in: the main window to the hall at its full size, a tool
// window back to its own page at its own size. Only the main window ever shows the hall.
import { toolWindowById } from '@/shell/tool-windows'

export interface LeaveTarget {
  route: string
  width: number
  height: number
}

export const mainWindowSize = { width: 980, height: 650 }
export const loginWindowSize = { width: 360, height: 560 }

export function leaveTarget(windowLabel: string): LeaveTarget | null {
  if (windowLabel === 'main' || windowLabel === '') return { route: '/', ...mainWindowSize }
  const entry = toolWindowById(windowLabel)
  if (!entry) return null
  return { route: entry.route, width: entry.window.width, height: entry.window.height }
}
