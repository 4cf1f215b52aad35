// Messages a hidden window still has to get across: during a broadcast the main window is hidden while its
// page keeps working, so its messages also go to the desktop's notification area. The page names its
// window; the host shows a notification only while that window is hidden, and the page's own toast stays
// as it is.
import { emit, invoke } from '@/bridge'
import { toastShownForMs } from './toast-placement'

export const desktopNotificationEvent = 'desktop-notification'

export type NotificationLevel = 'info' | 'warning' | 'error'

let windowLabel: Promise<string> | null = null
function ownWindow(): Promise<string> {
  windowLabel ??= invoke<string>('get_current_window_name').then(
    (label) => String(label ?? ''),
    () => {
      // Asked again next time: without its label the host cannot tell whether the window is hidden.
      windowLabel = null
      return ''
    },
  )
  return windowLabel
}

// One text is told once while its toast is on screen, however many callers pass it on.
const toldAt = new Map<string, number>()

export function notifyDesktop(level: NotificationLevel, body: string, title?: string): void {
  if (!body) return
  const key = `${level}\n${body}`
  const now = Date.now()
  for (const [told, at] of toldAt) if (now - at >= toastShownForMs) toldAt.delete(told)
  if (toldAt.has(key)) return
  toldAt.set(key, now)
  void ownWindow().then((window) =>
    emit(desktopNotificationEvent, { body, level, window, ...(title ? { title } : {}) }).catch(() => {
      // Without the host there is no desktop to tell; the toast in the page remains.
    }),
  )
}
