// The page side of the host's window service: window requests answered by "create-window-result", thin
// wrappers of the window commands, the tool-window opener and the relay that reaches every window.
// Every wrapper rejects with an Error whose message is the host's text.
import { emit, invoke, listen, type Unlisten } from '@/bridge'
import { toolWindowArgs, toolWindowById } from './tool-windows'

export { toolWindowById, toolBarIcons, toolWindows } from './tool-windows'
export type { ToolWindowEntry, ToolBarIcon } from './tool-windows'

export interface WindowArgs {
  name: string
  title?: string
  route?: string
  width?: number
  height?: number
  // The smallest size the page's layout holds at; the user cannot make a resizable window smaller.
  minWidth?: number
  minHeight?: number
  resizable?: boolean
  minimizable?: boolean
  maximizable?: boolean
  alwaysOnTop?: boolean
  maximized?: boolean
}

export interface CreateWindowResult {
  name: string
  ok: boolean
  error?: string
}

export const createWindowTimeoutMs = 10_000

function isResult(payload: unknown): payload is CreateWindowResult {
  return !!payload && typeof payload === 'object' && typeof (payload as CreateWindowResult).name === 'string'
}

// Creates the window, or re-shows the one with that label. The request is raised only once the answer's
// listener is in place, so a fast host cannot answer into the void.
export async function createWindow(args: WindowArgs): Promise<void> {
  let stop: Unlisten | undefined
  let timer: ReturnType<typeof setTimeout> | undefined
  let settled = false
  let settle!: (error?: Error) => void
  const outcome = new Promise<void>((resolve, reject) => {
    settle = (error) => {
      if (settled) return
      settled = true
      clearTimeout(timer)
      stop?.()
      if (error) reject(error)
      else resolve()
    }
  })
  stop = await listen('create-window-result', (payload) => {
    if (!isResult(payload) || payload.name !== args.name) return
    settle(payload.ok === true ? undefined : new Error(payload.error || '创建窗口失败'))
  })
  if (settled) {
    stop()
    return outcome
  }
  timer = setTimeout(() => settle(new Error(`创建窗口 ${args.name} 超时 (10s)`)), createWindowTimeoutMs)
  emit('request-create-window', args).catch((error: Error) => settle(error))
  return outcome
}

// Opens a tool window by id; an unknown id does nothing.
export async function openPlugin(id: string): Promise<void> {
  const entry = toolWindowById(id)
  if (!entry) return
  return createWindow(toolWindowArgs(entry))
}

// Raises `channel` with `data` in every window, the sender's included, and to every host listener.
export function emitToAll(channel: string, data: unknown = null): Promise<void> {
  return invoke<void>('emit_to_all_renderer', { channel, data })
}

// Listens to an application event from any source; resolves to the function that stops listening.
export function onAppEvent<T = unknown>(name: string, handler: (payload: T) => void): Promise<Unlisten> {
  return listen(name, handler as (payload: unknown) => void)
}

export const closeWindow = (name: string) => invoke<void>('close_window', { name })
export const minimizedWindow = (name: string) => invoke<void>('minimized_window', { name })
export const switchWindowFullscreen = (name: string) => invoke<void>('switch_window_fullscreen', { name })
export const showMainWindow = () => invoke<void>('show_main_window')
export const hideMainWindow = () => invoke<void>('hide_main_window')
export const closeLaunchWindow = () => invoke<void>('close_launch_window')
// Sizes the calling window; `minimum` is the smallest size its page's layout holds at (none: any size).
export const setWindowSize = (width: number, height: number, minimum?: { width: number; height: number }) =>
  invoke<void>(
    'set_window_size',
    minimum ? { width, height, minWidth: minimum.width, minHeight: minimum.height } : { width, height },
  )
export const centerWindow = () => invoke<void>('center_window')
export const getCurrentWindowName = () => invoke<string>('get_current_window_name')
export const getCurrentWindowIsAlwaysOnTop = () => invoke<boolean>('get_current_window_is_always_on_top')
export const toggleAlwaysOnTop = () => invoke<boolean>('toggle_always_on_top')
export const openUrlToBrowser = (url: string) => invoke<void>('open_url_to_browser', { url })
