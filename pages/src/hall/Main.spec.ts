import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { i18n } from '@/shell/catalogue'

const fakes = vi.hoisted(() => ({
  account: { state: { needRefresh: false }, refreshUserInfo: vi.fn(async () => undefined) },
  sockets: [] as { connect: ReturnType<typeof vi.fn>; disconnect: ReturnType<typeof vi.fn> }[],
  signalHandlers: [] as unknown[],
  remote: { attachWssClient: vi.fn(), onMainSignal: vi.fn(), listenWebRTCMessage: vi.fn(), close: vi.fn() },
  stopFrames: vi.fn(),
}))

vi.mock('@/shell/toast', () => ({ toast: { error: vi.fn(), info: vi.fn(), success: vi.fn(), warning: vi.fn() } }))
vi.mock('@/cloud/account', () => ({ useAccountStore: () => fakes.account }))
vi.mock('@/live/store', () => ({ useLiveStore: () => ({ startLive: vi.fn() }) }))
vi.mock('@/remote', () => ({ useMainWebRTCStore: () => fakes.remote }))
vi.mock('@/cloud/socket', () => ({
  createCloudSocket: () => {
    const socket = { connect: vi.fn(), disconnect: vi.fn(), send: vi.fn(), status: () => 'disconnected' }
    fakes.sockets.push(socket)
    return socket
  },
  setMainSignalHandler: (handler: unknown) => fakes.signalHandlers.push(handler),
}))

import Main from './Main.vue'

describe('the hall', () => {
  let host: FakeBridge

  beforeEach(() => {
    host = installFakeBridge({ set_window_size: null, center_window: null })
    fakes.account.state.needRefresh = false
    fakes.account.refreshUserInfo.mockClear()
    fakes.sockets.length = 0
    fakes.signalHandlers.length = 0
    fakes.remote.listenWebRTCMessage.mockReturnValue(fakes.stopFrames)
    fakes.remote.close.mockClear()
    fakes.stopFrames.mockClear()
  })
  afterEach(removeFakeBridge)

  const show = async () => {
    const hall = shallowMount(Main, { global: { plugins: [i18n] } })
    await flushPromises()
    return hall
  }
  const windowCalls = () => host.calls.filter((call) => call.command !== 'get_current_window_name')

  it('gives its window the hall size, centres it, asks for a fresh account and connects its socket', async () => {
    const hall = await show()
    expect(windowCalls()).toEqual([
      { command: 'set_window_size', args: { width: 980, height: 650, minWidth: 860, minHeight: 560 } },
      { command: 'center_window', args: {} },
    ])
    expect(fakes.account.state.needRefresh).toBe(true)
    expect(fakes.sockets).toHaveLength(1)
    expect(fakes.sockets[0].connect).toHaveBeenCalledTimes(1)
    expect(fakes.signalHandlers).toEqual([fakes.remote.onMainSignal])
    hall.unmount()
  })

  it('centres the window even when the size cannot be set', async () => {
    host.answers.set('set_window_size', new Error('gone'))
    const hall = await show()
    expect(windowCalls().map((call) => call.command)).toEqual(['set_window_size', 'center_window'])
    hall.unmount()
  })

  it('refreshes the user whenever the main window regains focus, and no longer once left', async () => {
    const hall = await show()
    host.deliver('main-window-focus', null)
    host.deliver('main-window-focus', null)
    expect(fakes.account.refreshUserInfo).toHaveBeenCalledTimes(2)
    hall.unmount()
    host.deliver('main-window-focus', null)
    expect(fakes.account.refreshUserInfo).toHaveBeenCalledTimes(2)
    expect(host.listenerCount('main-window-focus')).toBe(0)
  })

  it('disconnects its socket and ends remote control when left', async () => {
    const hall = await show()
    hall.unmount()
    expect(fakes.sockets[0].disconnect).toHaveBeenCalledTimes(1)
    expect(fakes.signalHandlers).toEqual([fakes.remote.onMainSignal, null])
    expect(fakes.remote.close).toHaveBeenCalledTimes(1)
    expect(fakes.stopFrames).toHaveBeenCalledTimes(1)
  })
})
