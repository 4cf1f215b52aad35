// What every window does when its page first shows: the launch window hands over to the main window on
// the first "launch:transition", the main window reports "main:rendered" once its first view is on
// screen, and every other window reports "window-ready" so the host shows it. Between them the window
// takes the signed-in account from the host and follows the other windows' account changes.
import { emit, invoke, listen } from '@/bridge'

export interface StartupHooks {
  // Resolves once the first view of the page has been rendered.
  firstViewRendered: () => Promise<void>
  nextFrame: () => Promise<void>
  sleep: (ms: number) => Promise<void>
  account: {
    sync: () => Promise<void>
    listenSyncEvents: () => Promise<void>
    refreshUserInfo: () => Promise<void>
  }
  installPluginOpenRequestHandler: () => Promise<void>
  // The main window runs the sign-outs that tool windows ask for.
  installLogoutRequestHandler: () => Promise<void>
  loadAreaTexts: () => Promise<void>
}

export const browserFrames = {
  firstViewRendered: () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())),
  nextFrame: () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())),
  sleep: (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)),
}

export async function currentWindowLabel(): Promise<string> {
  try {
    return String((await invoke<string>('get_current_window_name')) ?? '')
  } catch {
    return ''
  }
}

// Acts on the first transition only; later ones find no listener.
export async function handOverOnTransition(hooks: Pick<StartupHooks, 'sleep'>): Promise<void> {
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

// Listen before reading: an account another window sends between the read and the listening would be
// missed, and this window would stay signed out. Reading after listening adopts only a newer account.
async function followAccount(hooks: StartupHooks): Promise<void> {
  await hooks.account.listenSyncEvents().catch(() => undefined)
  await hooks.account.sync().catch(() => undefined)
}

export async function runWindowStartup(label: string, hooks: StartupHooks): Promise<void> {
  if (label === 'launch') {
    // The transition is raised once and not kept: listen before waiting for anything else.
    await handOverOnTransition(hooks).catch(() => undefined)
    await followAccount(hooks)
    return
  }
  await followAccount(hooks)
  if (label === 'main') {
    void hooks.account.refreshUserInfo().catch(() => undefined)
    await hooks.installPluginOpenRequestHandler().catch(() => undefined)
    await hooks.installLogoutRequestHandler().catch(() => undefined)
    await hooks.firstViewRendered()
    await hooks.nextFrame()
    await hooks.nextFrame()
    await emit('main:rendered', null).catch(() => undefined)
    // Painted: the hall's texts load now, so signing in does not wait for them.
    void hooks.loadAreaTexts()
    return
  }
  await hooks.firstViewRendered()
  await emit('window-ready', { name: label }).catch(() => undefined)
}
