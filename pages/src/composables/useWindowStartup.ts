// What every window tells the host when its page starts: the launch window hands over to the main window
// on the first "launch:transition", the main window reports "main:rendered" once its first view is on
// screen, and every other window reports "window-ready" so the host shows it.
import { emit, invoke, listen } from '@/bridge'

export interface StartupHooks {
  // Resolves once the first view of the page has been rendered.
  firstViewRendered: () => Promise<void>
  nextFrame: () => Promise<void>
  sleep: (ms: number) => Promise<void>
}

export const browserHooks: StartupHooks = {
  firstViewRendered: () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
  nextFrame: () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
}

export async function currentWindowLabel(): Promise<string> {
  try {
    return await invoke<string>('get_current_window_name')
  } catch {
    return ''
  }
}

// Acts on the first transition only; later ones find no listener.
export async function handOverOnTransition(hooks: StartupHooks): Promise<void> {
  let handled = false
  const stop = await listen('launch:transition', async () => {
    if (handled) return
    handled = true
    stop()
    await invoke('show_main_window').catch(() => undefined)
    await hooks.sleep(50)
    await invoke('close_launch_window').catch(() => undefined)
  })
}

export async function runWindowStartup(label: string, hooks: StartupHooks = browserHooks): Promise<void> {
  if (label === 'launch') {
    await handOverOnTransition(hooks)
    return
  }
  await hooks.firstViewRendered()
  if (label === 'main') {
    await hooks.nextFrame()
    await hooks.nextFrame()
    await emit('main:rendered', null).catch(() => undefined)
    return
  }
  await emit('window-ready', { name: label }).catch(() => undefined)
}
