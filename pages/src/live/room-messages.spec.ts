import { beforeEach, describe, expect, it } from 'vitest'
import { createLiveDirector, type LiveDirector } from './director'
import { lastScenesKey } from './last-scenes'
import { createFakeWorld, settle, type FakeWorld } from './test-fakes'
import type { JsonRecord } from './types'

let world: FakeWorld
let director: LiveDirector

beforeEach(async () => {
  world = createFakeWorld()
  world.routes.set('GET /user/match/31', () => ({ id: 31, participants: [] }))
  world.routes.set('GET /user/match/32', () => ({ id: 32, participants: [] }))
  world.routes.set('GET /user/match/stat', () => ({ teams: [] }))
  director = createLiveDirector(world.deps)
  await director.open()
  world.actions.length = 0
  world.relays.length = 0
})

async function deliver(type: string, data: JsonRecord): Promise<void> {
  world.sockets[world.sockets.length - 1].onMessage(type, data)
  await settle(60)
}

const state = () => director.context.state

describe('scene messages from the live room', () => {
  it.each([
    { platform: 'app', applied: false },
    { platform: 'pc', applied: true },
    { platform: '', applied: true },
    { platform: undefined, applied: true },
  ])('switchOutputScene from platform $platform applied: $applied', async ({ platform, applied }) => {
    await deliver('switchOutputScene', { output_scene_id: 1, platform })
    expect(world.cmds()).toEqual(applied ? ['scene_switch'] : [])
  })

  it('switchOutputScene to a new output switches the console and stores the choice', async () => {
    await deliver('switchOutputScene', { output_scene_id: 1, editing_scene_id: 2 })
    expect(world.actions).toEqual([{ cmd: 'scene_switch', id: '1' }])
    expect([state().outputSceneId, state().editingSceneId]).toEqual([1, 2])
    expect(JSON.parse(world.storage.get(lastScenesKey(9)!)!)).toEqual({ output: 1, editing: 2 })
  })

  it('switchOutputScene naming the current output sends nothing but still adopts the editing scene', async () => {
    expect(state().outputSceneId).toBe(2)
    await deliver('switchOutputScene', { output_scene_id: 2, editing_scene_id: 2 })
    expect(world.actions).toEqual([])
    expect(state().editingSceneId).toBe(2)
    expect(JSON.parse(world.storage.get(lastScenesKey(9)!)!)).toEqual({ output: 2, editing: 2 })
  })

  it.each([
    { data: { editing_scene_id: 2 }, sent: [{ cmd: 'scene_edit', id: '2' }] },
    { data: { editing_scene_id: 1 }, sent: [] },
    { data: { editing_scene_id: 404 }, sent: [] },
    { data: { output_scene_id: 404 }, sent: [], type: 'switchOutputScene' },
  ])('$data', async ({ data, sent, type }) => {
    await deliver(type ?? 'switchEditingScene', data)
    expect(world.actions).toEqual(sent)
  })

  it.each([
    { type: 'switchOutputScene', data: { output_scene_id: 1 }, chosen: { output: 1, editing: 1 } },
    { type: 'switchEditingScene', data: { editing_scene_id: 2 }, chosen: { output: 2, editing: 2 } },
  ])('$type after the console exited is remembered but neither sent nor reconciled', async ({ type, data, chosen }) => {
    world.fire('director:exited')
    await settle()
    world.sourceCalls.length = 0
    await deliver(type, data)
    expect(world.actions).toEqual([])
    expect(world.sourceCalls).toEqual([])
    expect({ output: state().outputSceneId, editing: state().editingSceneId }).toEqual(chosen)
  })

  async function consoleSwitch(event: 'scene_switch' | 'scene_edit', id: number): Promise<void> {
    world.fire('director:event', { type: 'event', event, data: { id } })
    await settle(60)
  }

  it('the echoes of every switch the console made are dropped, in any order; a later switch from elsewhere applies', async () => {
    world.routes.set('PUT /user/live/scene/switch', () => null)
    await consoleSwitch('scene_switch', 1)
    await consoleSwitch('scene_switch', 2)
    await consoleSwitch('scene_edit', 1)
    await deliver('switchOutputScene', { output_scene_id: 1, editing_scene_id: 2 })
    await deliver('switchEditingScene', { editing_scene_id: 1 })
    await deliver('switchOutputScene', { output_scene_id: 2, editing_scene_id: 1 })
    expect(world.actions).toEqual([])
    expect([state().outputSceneId, state().editingSceneId]).toEqual([2, 1])

    // Each echo is used up: the same switches from another device now reach the console.
    await deliver('switchOutputScene', { output_scene_id: 1 })
    await deliver('switchEditingScene', { editing_scene_id: 2 })
    expect(world.actions).toEqual([
      { cmd: 'scene_switch', id: '1' },
      { cmd: 'scene_edit', id: '2' },
    ])
  })

  it('a switch the cloud refused waits for no echo', async () => {
    world.routes.set('PUT /user/live/scene/switch', () => Promise.reject(new Error('down')))
    await consoleSwitch('scene_switch', 1)
    await consoleSwitch('scene_switch', 2)
    await deliver('switchOutputScene', { output_scene_id: 1 })
    expect(world.actions).toEqual([{ cmd: 'scene_switch', id: '1' }])
  })

  it.each([
    { name: 'the echo of a console output switch', made: ['scene_switch', 1] as const, type: 'switchOutputScene', data: { output_scene_id: 1, editing_scene_id: 2 } },
    { name: 'the echo of a console editing switch', made: ['scene_edit', 2] as const, type: 'switchEditingScene', data: { editing_scene_id: 2 } },
    { name: 'a switch keeping the output but changing the editing scene', type: 'switchOutputScene', data: { output_scene_id: 2, editing_scene_id: 2 } },
  ])('$name sends no switch but moves the sources to the shown scenes', async ({ made, type, data }) => {
    world.routes.set('PUT /user/live/scene/switch', () => null)
    if (made) await consoleSwitch(made[0], made[1])
    world.sourceCalls.length = 0
    await deliver(type, data)
    expect(world.actions).toEqual([])
    expect(world.sourceCalls.sort()).toEqual(['live-streams', 'plaza-relays'])
  })

  const material = { id: '11', scene_id: 1, name: '比分条', type: 'score_bar', content: '{"tag":"Rect","x":5}' }
  it.each([
    { type: 'addSceneMtr', data: { ...material, id: 90 }, synced: true, count: 3 },
    { type: 'addSceneMtr', data: material, synced: false, count: 2 },
    { type: 'editSceneMtr', data: material, synced: true, count: 2 },
    { type: 'editSceneMtr', data: { ...material, id: 91 }, synced: true, count: 3 },
    { type: 'addSceneMtr', data: { ...material, scene_id: 404 }, synced: false, count: 2 },
    { type: 'delSceneMtr', data: { id: 11, scene_id: 1 }, synced: true, count: 1 },
    { type: 'delSceneMtr', data: { id: 99, scene_id: 1 }, synced: false, count: 2 },
    { type: 'mtrStatusChange', data: { id: 11, status: 0 }, synced: true, count: 2 },
    { type: 'mtrStatusChange', data: { id: 11, status: 1 }, synced: false, count: 2 },
    { type: 'mtrIsLockChange', data: { id: 12, is_lock: '1' }, synced: true, count: 2 },
    { type: 'mtrIsLockChange', data: { id: 12 }, synced: false, count: 2 },
    { type: 'updateSceneMtrZIndex', data: { scene_id: 1, list: [{ id: 11, z_index: 0 }] }, synced: true, count: 2 },
    { type: 'updateSceneMtrZIndex', data: { scene_id: 1, list: [{ id: 11, z_index: 2 }] }, synced: false, count: 2 },
    { type: 'updateSceneMtrZIndex', data: { scene_id: 1, list: [] }, synced: false, count: 2 },
  ])('$type $data re-syncs at once: $synced', async ({ type, data, synced, count }) => {
    await deliver(type, data)
    expect(world.cmds()).toEqual(synced ? ['scene_sync'] : [])
    expect(state().scenes[0].materials).toHaveLength(count)
    if (synced) expect(world.actions[0].id).toBe('1')
  })

  it('an edit of a material replaces the record and the console sees the new content', async () => {
    await deliver('editSceneMtr', { ...material, content: '{"tag":"Rect","x":42}' })
    const entries = world.actions[0].materials as Array<{ id: string; doc: { elements: JsonRecord[] } }>
    expect(entries.find((e) => e.id === '11')?.doc.elements[0].x).toBe(42)
  })
})

describe('match messages from the live room', () => {
  it('relays every match message to the other windows first', async () => {
    for (const type of ['syncMatchToView', 'changeMatchStage', 'addMatchRecord', 'delMatchRecord', 'changeMatchTeamColor', 'updateMatchPlayer']) {
      await deliver(type, { match_id: 31 })
    }
    expect(world.relays.filter(([event]) => event === 'director:match-message').map(([, p]) => (p as JsonRecord).type)).toEqual([
      'syncMatchToView',
      'changeMatchStage',
      'addMatchRecord',
      'delMatchRecord',
      'changeMatchTeamColor',
      'updateMatchPlayer',
    ])
  })

  it('syncMatchToView makes the match current, announces it and pushes it', async () => {
    await deliver('syncMatchToView', { match_id: 32 })
    expect(state().currentMatchId).toBe(32)
    expect(world.relays).toContainEqual(['match:current-changed', { matchId: 32 }])
    expect(world.cmds()).toEqual(['match_update'])
  })

  it('a record for another match is ignored while one is current', async () => {
    await deliver('addMatchRecord', { match_id: 31 })
    expect(state().currentMatchId).toBe(31)
    world.actions.length = 0
    await deliver('addMatchRecord', { match_id: 32 })
    expect(world.actions).toEqual([])
    await deliver('changeMatchStage', { match_id: 31, stage: 'Q-2' })
    expect(world.actions).toEqual([{ cmd: 'match_update', data: expect.objectContaining({ stage: '第二节' }) }])
  })

  it.each([
    { data: { room_id: 77, section_time: 600, offense_time: 24 }, sent: [{ cmd: 'match_time', section_time: 600, offense_time: 24 }] },
    { data: { section_time: 'x', offense_time: Infinity }, sent: [{ cmd: 'match_time', section_time: null, offense_time: null }] },
    { data: { room_id: 78, section_time: 1 }, sent: [] },
    { data: { room_id: 0, section_time: 1 }, sent: [{ cmd: 'match_time', section_time: 1, offense_time: null }] },
  ])('changeMatchTime $data', async ({ data, sent }) => {
    await deliver('changeMatchTime', data)
    expect(world.actions).toEqual(sent)
  })

  it('other kinds do nothing', async () => {
    for (const type of ['createGames', 'editGames', 'deleteGames', 'somethingNew']) await deliver(type, { match_id: 31 })
    expect(world.actions).toEqual([])
  })
})

describe('rooms other pages ask for', () => {
  it('subscribes on the current socket and again whenever it connects', async () => {
    world.fire('director:wss-room', { action: 'subscribe', rooms: ['match_31', '', 5] })
    world.fire('director:wss-room', { action: 'subscribe', rooms: [] })
    const socket = world.sockets[0]
    expect(socket.sent).toEqual([{ action: 'subscribe', rooms: ['match_31'] }])
    socket.options.onConnected?.()
    world.fire('director:wss-room', { action: 'unsubscribe', rooms: ['match_31'] })
    socket.options.onConnected?.()
    expect(socket.sent).toEqual([
      { action: 'subscribe', rooms: ['match_31'] },
      { action: 'subscribe', rooms: ['match_31'] },
      { action: 'unsubscribe', rooms: ['match_31'] },
    ])
  })
})
