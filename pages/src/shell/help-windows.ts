// The help and notification windows every title bar can open.
import { createWindow } from './window-client'

export const openHelpWindow = () => createWindow({ name: 'help', width: 800, height: 500, route: '/help' })
export const openInformWindow = () => createWindow({ name: 'inform', width: 800, height: 500, route: '/inform' })
