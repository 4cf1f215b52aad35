// The help and notification windows every title bar can open.
import { createWindow } from './window-client'

const textWindow = { width: 800, height: 500, minWidth: 640, minHeight: 420 }
export const openHelpWindow = () => createWindow({ name: 'help', route: '/help', ...textWindow })
export const openInformWindow = () => createWindow({ name: 'inform', route: '/inform', ...textWindow })
