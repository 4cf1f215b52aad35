import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { runWindowStartup, type StartupHooks } from './window-startup'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

function hooksRecording(steps: string[], sync: () => Promise<void> = async () => undefined): StartupHooks {
  return {
    firstViewRendered: async () => void steps.push('rendered'),
    nextFrame: async () => void steps.push('frame'),
    sleep: async () => undefined,
    account: {
      sync: async () => {
        steps.push('sync')
        await sync()
      },
      listenSyncEvents: async () => void steps.push('listen-sync'),
      refreshUserInfo: async () => void steps.push('refresh'),
    },
    installPluginOpenRequestHandler: async () => void steps.push('plugin-handler'),
    installLogoutRequestHandler: async () => void steps.push('logout-handler'),
    loadAreaTexts: async () => void steps.push('area-texts'),
  }
}

describe('window start-up', () => {
  let bridge: FakeBridge
  beforeEach(() => {
    bridge = installFakeBridge({ show_main_window: null, close_launch_window: null })
  })
  afterEach(removeFakeBridge)

  it('hands the launch window over on the first transition only', async () => {
    await runWindowStartup('launch', hooksRecording([]))
    bridge.deliver('launch:transition', null)
    await flush()
    bridge.deliver('launch:transition', null)
    await flush()
    expect(bridge.calls.map((c) => c.command)).toEqual(['show_main_window', 'close_launch_window'])
  })

  it('hands over even while the account sync never ends', async () => {
    void runWindowStartup('launch', hooksRecording([], () => new Promise(() => undefined)))
    await flush()
    bridge.deliver('launch:transition', null)
    await flush()
    expect(bridge.calls.map((c) => c.command)).toEqual(['show_main_window', 'close_launch_window'])
  })

  it.each([
    [
      'main',
      ['listen-sync', 'sync', 'refresh', 'plugin-handler', 'logout-handler', 'rendered', 'frame', 'frame', 'area-texts'],
      ['main:rendered', null],
    ],
    ['help', ['listen-sync', 'sync', 'rendered'], ['window-ready', { name: 'help' }]],
    ['', ['listen-sync', 'sync', 'rendered'], ['window-ready', { name: '' }]],
  ])('window %j listens for the account, takes it, then reports itself', async (label, steps, event) => {
    const seen: string[] = []
    await runWindowStartup(label, hooksRecording(seen))
    expect(seen).toEqual(steps)
    expect(bridge.emitted.map((e) => [e.event, e.payload])).toEqual([event])
  })

  it('still reports the window when the account sync fails', async () => {
    await runWindowStartup('games', hooksRecording([], () => Promise.reject(new Error('host gone'))))
    expect(bridge.emitted).toEqual([{ event: 'window-ready', payload: { name: 'games' } }])
  })
})
