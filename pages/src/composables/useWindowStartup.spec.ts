import { beforeEach, describe, expect, it } from 'vitest'
import { runWindowStartup, type StartupHooks } from './useWindowStartup'
import type { VelkoBridge } from '@/bridge'

interface Recorded {
  invoked: string[]
  emitted: Array<[string, unknown]>
  listeners: Map<string, Array<(payload: unknown) => void>>
}

function installBridge(): Recorded {
  const recorded: Recorded = { invoked: [], emitted: [], listeners: new Map() }
  const bridge: VelkoBridge = {
    invoke: async <T>(command: string) => {
      recorded.invoked.push(command)
      return null as T
    },
    listen: async (event, handler) => {
      const list = recorded.listeners.get(event) ?? []
      list.push(handler)
      recorded.listeners.set(event, list)
      return () => recorded.listeners.set(event, (recorded.listeners.get(event) ?? []).filter((h) => h !== handler))
    },
    emit: async (event, payload) => {
      recorded.emitted.push([event, payload])
    },
    convertFileSrc: (path) => path,
    appVersion: async () => '3.2.2',
    platform: async () => 'linux',
  }
  window.__velko = bridge
  return recorded
}

const instantHooks: StartupHooks = {
  firstViewRendered: async () => undefined,
  nextFrame: async () => undefined,
  sleep: async () => undefined,
}

function fire(recorded: Recorded, event: string) {
  for (const handler of [...(recorded.listeners.get(event) ?? [])]) handler(null)
}

describe('window start-up', () => {
  let recorded: Recorded
  beforeEach(() => {
    recorded = installBridge()
  })

  it('hands the launch window over on the first transition only', async () => {
    await runWindowStartup('launch', instantHooks)
    fire(recorded, 'launch:transition')
    await new Promise((r) => setTimeout(r, 0))
    fire(recorded, 'launch:transition')
    await new Promise((r) => setTimeout(r, 0))
    expect(recorded.invoked).toEqual(['show_main_window', 'close_launch_window'])
  })

  it('reports main:rendered from the main window and window-ready from others', async () => {
    await runWindowStartup('main', instantHooks)
    await runWindowStartup('help', instantHooks)
    await runWindowStartup('', instantHooks)
    expect(recorded.emitted).toEqual([
      ['main:rendered', null],
      ['window-ready', { name: 'help' }],
      ['window-ready', { name: '' }],
    ])
  })
})
