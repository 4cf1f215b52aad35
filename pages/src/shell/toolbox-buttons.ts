// Which title-bar buttons a bar shows: those asked for, in one fixed order; on macOS the window buttons
// belong to the system, so only help, notifications and settings remain.
import type { ToolBarIcon } from './tool-windows'

export const toolBarOrder: readonly ToolBarIcon[] = ['help', 'inform', 'setting', 'pin', 'minus', 'max', 'close']
export const defaultToolBarIcons: ToolBarIcon[] = ['help', 'inform', 'setting', 'minus', 'max', 'close']
const everyPlatform: readonly ToolBarIcon[] = ['help', 'inform', 'setting']

export function visibleToolBarButtons(icons: readonly string[], platform: string): ToolBarIcon[] {
  return toolBarOrder.filter(
    (key) => icons.includes(key) && (platform !== 'darwin' || everyPlatform.includes(key)),
  )
}
