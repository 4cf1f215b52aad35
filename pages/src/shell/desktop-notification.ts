// Messages a hidden window still has to get across: during a broadcast the main window is hidden while its
// page keeps working, so its warnings and errors also go to the desktop's notification area. The host
// shows them only while the main window is hidden; the page's own toast stays as it is.
import { emit } from '@/bridge'

export const desktopNotificationEvent = 'desktop-notification'

export type NotificationLevel = 'warning' | 'error'

export function notifyDesktop(level: NotificationLevel, body: string, title?: string): void {
  if (!body) return
  emit(desktopNotificationEvent, { body, level, ...(title ? { title } : {}) }).catch(() => {
    // Without the host there is no desktop to tell; the toast in the page remains.
  })
}
