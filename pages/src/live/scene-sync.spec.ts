import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createLiveDirector, type LiveDirector } from './director'
import { createFakeWorld, type FakeWorld } from './test-fakes'

let world: FakeWorld
let director: LiveDirector

async function startLive(): Promise<void> {
  world = createFakeWorld()
  director = createLiveDirector(world.deps)
  await director.open()
  world.actions.length = 0
  world.sourceCalls.length = 0
}

function syncs(): string[] {
  return world.actions.filter((a) => a.cmd === 'scene_sync').map((a) => String(a.id))
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('re-syncing scenes', () => {
  it('coalesces ten changes within the default delay into one sync, then reconciles sources', async () => {
    await startLive()
    for (let i = 0; i < 10; i++) {
      director.context.sync.schedule(1)
      await vi.advanceTimersByTimeAsync(15)
    }
    expect(syncs()).toEqual([])
    await vi.advanceTimersByTimeAsync(200)
    expect(syncs()).toEqual(['1'])
    expect(world.sourceCalls.sort()).toEqual(['live-streams', 'plaza-relays'])
  })

  it('keeps one pending timer per scene', async () => {
    await startLive()
    director.context.sync.schedule(1)
    director.context.sync.schedule(2, 0)
    director.context.sync.schedule(1)
    expect(director.context.sync.pendingCount()).toBe(2)
    await vi.advanceTimersByTimeAsync(0)
    expect(syncs()).toEqual(['2'])
    await vi.advanceTimersByTimeAsync(200)
    expect(syncs()).toEqual(['2', '1'])
  })

  it('an immediate re-sync takes the place of a pending one for the same scene only', async () => {
    await startLive()
    director.context.sync.schedule(1)
    director.context.sync.schedule(2)
    await director.context.sync.resyncNow(1)
    expect(syncs()).toEqual(['1'])
    expect(director.context.sync.pendingCount()).toBe(1)
    await vi.advanceTimersByTimeAsync(200)
    expect(syncs()).toEqual(['1', '2'])
  })

  it('after the console left, changes update the list only and pending syncs are dropped', async () => {
    await startLive()
    director.context.sync.schedule(1)
    world.fire('director:exited')
    await vi.advanceTimersByTimeAsync(0)
    expect(director.context.sync.pendingCount()).toBe(0)
    world.sockets[0].onMessage('addSceneMtr', { id: 50, scene_id: 1, name: 'new', content: '{}' })
    await vi.advanceTimersByTimeAsync(1_000)
    expect(syncs()).toEqual([])
    expect(world.sourceCalls).toEqual(['stop-all'])
    expect(director.context.state.scenes[0].materials.map((m) => m.id)).toContain(50)
  })

  it('sends only the newest build when an older one finishes last', async () => {
    await startLive()
    const scene = director.context.state.scenes[1]
    scene.materials = [{ id: 70, scene_id: 2, name: 'img', type: 'diy', content: '{"type":"image","url":"http://img.test/slow.png"}' }]
    let release: (value: { ok: boolean; base64: string; byteLength: number; contentType: string }) => void = () => undefined
    world.deps.fetchImage = (url) =>
      url.includes('slow') ? new Promise((resolve) => (release = resolve)) : Promise.resolve({ ok: true, base64: 'QQ==', byteLength: 1, contentType: 'image/png' })
    const older = director.context.sync.resyncNow(2)
    scene.materials = [{ id: 71, scene_id: 2, name: 'txt', type: 'text', content: '{"tag":"Text"}' }]
    await director.context.sync.resyncNow(2)
    release({ ok: true, base64: 'QQ==', byteLength: 1, contentType: 'image/png' })
    await older
    const sent = world.actions.filter((a) => a.cmd === 'scene_sync')
    expect(sent).toHaveLength(1)
    expect((sent[0].materials as Array<{ id: string }>).map((m) => m.id)).toEqual(['71'])
  })

  it('inlines the images of a document, leaving failed fetches as addresses', async () => {
    await startLive()
    world.images.set('http://img.test/a.png', { ok: true, base64: 'AAA=', byteLength: 2 })
    const scene = director.context.state.scenes[1]
    scene.materials = [
      {
        id: 80,
        scene_id: 2,
        name: 'pic',
        type: 'diy',
        content: JSON.stringify({
          type: 'image',
          url: 'http://img.test/a.png',
          fill: { type: 'image', url: 'http://img.test/missing.jpg' },
          children: [{ type: 'svg', url: 'data:image/svg+xml;base64,PHN2Zy8+' }],
        }),
        status: 0,
        is_lock: 1,
      },
    ]
    await director.context.sync.resyncNow(2)
    const entry = (world.actions[0].materials as Array<Record<string, unknown>>)[0]
    expect(entry).toMatchObject({ visible: false, locked: true, z_index: 0 })
    expect(entry.doc).toEqual({
      name: 'pic',
      elements: [
        {
          type: 'image',
          url: 'data:image/png;base64,AAA=',
          fill: { type: 'image', url: 'http://img.test/missing.jpg' },
          children: [{ type: 'svg', url: 'data:image/svg+xml;base64,PHN2Zy8+' }],
        },
      ],
    })
  })
})
