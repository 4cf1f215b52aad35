// A broadcast with the real sources module over the fake world: a connected console, a signed-in user
// 1001 (the broadcast's account), a connected cloud socket, and the console's results routed in. Never imported by the app.
import { createLiveContext, type LiveContext } from './context'
import { createLiveSources } from './sources'
import { createFakeWorld, settle, type FakeWorld } from './test-fakes'
import type { JsonRecord, LiveScene } from './types'

export interface SourcesWorld extends FakeWorld {
  context: LiveContext
  clock: { now: number }
  event(name: string, data?: JsonRecord): Promise<void>
  room(type: string, data: JsonRecord): Promise<void>
  signal(data: JsonRecord): Promise<void>
  /** The console answers the latest action with this `cmd`. */
  answer(cmd: string, ok: boolean, data?: JsonRecord, error?: string): Promise<void>
  posts(path: string): unknown[]
  /** The actions sent from the given index on, without their command numbers. */
  sentSince(index: number): JsonRecord[]
}

export async function createSourcesWorld(): Promise<SourcesWorld> {
  const world = createFakeWorld() as SourcesWorld
  world.clock = { now: 1_000_000 }
  world.deps.sources = (host) => createLiveSources(host, { keepResultMs: 5000, now: () => world.clock.now })
  const context = createLiveContext(world.deps)
  world.context = context
  context.state.consoleConnected = true
  context.state.userId = 1001
  context.state.account = world.accountGeneration
  const socket = world.deps.createSocket(() => undefined, {})
  socket.connect()
  context.state.socket = socket
  await world.deps.host.listen('director:cmd-result', (payload) => context.sources.handleCommandResult(payload))
  world.event = async (name, data = {}) => {
    context.sources.handleConsoleEvent(name, data)
    await settle()
  }
  world.room = async (type, data) => {
    context.sources.handleRoomMessage(type, data)
    await settle()
  }
  world.signal = async (data) => {
    context.sources.onSourceSignal(data)
    await settle()
  }
  world.answer = async (cmd, ok, data, error) => {
    world.result(world.numberOf(cmd), ok, data, error)
    await settle()
  }
  world.posts = (path) => world.restCalls.filter((call) => call.method === 'POST' && call.path === path).map((call) => call.body)
  world.sentSince = (index) => world.actions.slice(index)
  return world
}

/** A scene list whose editing scene 1 and output scene 2 hold the given material contents. */
export function showScenes(world: SourcesWorld, editing: JsonRecord[], output: JsonRecord[] = []): LiveScene[] {
  const materials = (sceneId: number, contents: JsonRecord[]) =>
    contents.map((content, index) => {
      const { status, ...rest } = content
      return {
        id: sceneId * 100 + index,
        scene_id: sceneId,
        name: '',
        type: 'diy',
        content: JSON.stringify(rest),
        ...(status === undefined ? {} : { status: status as number }),
      }
    })
  const scenes = [
    { id: 1, name: 'a', materials: materials(1, editing) },
    { id: 2, name: 'b', materials: materials(2, output) },
  ]
  world.context.state.scenes = scenes
  world.context.state.editingSceneId = 1
  world.context.state.outputSceneId = 2
  return scenes
}
