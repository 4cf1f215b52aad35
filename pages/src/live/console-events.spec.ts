import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { CloudError } from '@/cloud/api'
import { createLiveDirector, type LiveDirector } from './director'
import { createFakeWorld, FakeFailure, settle, type FakeWorld } from './test-fakes'
import type { JsonRecord } from './types'

let world: FakeWorld
let director: LiveDirector

beforeEach(async () => {
  vi.useFakeTimers()
  world = createFakeWorld()
  director = createLiveDirector(world.deps)
  await director.open()
  world.actions.length = 0
  world.restCalls.length = 0
})
afterEach(() => vi.useRealTimers())

async function consoleEvent(event: string, data?: JsonRecord): Promise<void> {
  world.fire('director:event', { type: 'event', event, data })
  await vi.advanceTimersByTimeAsync(0)
  await settle(60)
}

const state = () => director.context.state
const calls = (method: string, path: string) => world.restCalls.filter((c) => c.method === method && c.path === path)

describe('console scene events', () => {
  it('a created scene is replaced by its cloud scene, and later events on its local id reach the cloud id', async () => {
    world.routes.set('POST /user/live/scene', () => ({ id: 500, name: '' }))
    world.routes.set('PUT /user/live/scene', () => null)
    await consoleEvent('scene_created', { local_id: 'local-1' })
    expect(calls('POST', '/user/live/scene')[0].body).toEqual({ room_id: 0, name: '新场景' })
    expect(world.actions).toEqual([
      { cmd: 'scene_delete', id: 'local-1' },
      { cmd: 'scene_sync', id: '500', name: '新场景', materials: [] },
    ])
    await consoleEvent('scene_renamed', { id: 'local-1', name: '中场' })
    expect(calls('PUT', '/user/live/scene')[0].body).toEqual({ id: 500, name: '中场' })
    expect(state().scenes.find((s) => s.id === 500)?.name).toBe('中场')
  })

  it('events naming a scene still being created wait for it, and are dropped when it fails', async () => {
    let answer: (value: unknown) => void = () => undefined
    world.routes.set('POST /user/live/scene', () => new Promise((resolve) => (answer = resolve)))
    world.routes.set('PUT /user/live/scene/switch', () => null)
    await consoleEvent('scene_created', { local_id: 'local-2', name: '备用' })
    await consoleEvent('scene_edit', { id: 'local-2' })
    expect(calls('PUT', '/user/live/scene/switch')).toEqual([])
    answer({ id: 501 })
    await settle(60)
    expect(calls('PUT', '/user/live/scene/switch')[0].body).toMatchObject({ editing_scene_id: 501 })

    world.routes.set('POST /user/live/scene', () => Promise.reject(new FakeFailure(500, 'no')))
    await consoleEvent('scene_created', { local_id: 'local-3' })
    world.restCalls.length = 0
    await consoleEvent('scene_edit', { id: 'local-3' })
    expect(world.restCalls).toEqual([])
  })

  it('switching from scene 5 to 7 makes 7 the output and 5 the editing scene', async () => {
    world.routes.set('PUT /user/live/scene/switch', () => null)
    state().outputSceneId = 5
    await consoleEvent('scene_switch', { id: 7 })
    expect([state().outputSceneId, state().editingSceneId]).toEqual([7, 5])
    expect(calls('PUT', '/user/live/scene/switch')[0].body).toEqual({
      room_id: 77,
      output_scene_id: 7,
      editing_scene_id: 5,
      event_type: 'switchOutputScene',
    })
    expect(world.actions).toEqual([])
  })

  it.each([
    { event: 'scene_switch', cloud: 'takes it' },
    { event: 'scene_edit', cloud: 'takes it' },
    { event: 'scene_switch', cloud: 'refuses it' },
  ])("the console's own $event moves the plaza relays and live streams at once, without the room's echo, when the cloud $cloud", async ({ event, cloud }) => {
    world.routes.set('PUT /user/live/scene/switch', () => (cloud === 'takes it' ? null : Promise.reject(new FakeFailure(500, 'no'))))
    state().outputSceneId = 5
    world.sourceCalls.length = 0
    await consoleEvent(event, { id: 7 })
    expect(world.sourceCalls.sort()).toEqual(['live-streams', 'plaza-relays'])
    expect(world.actions).toEqual([])
  })

  // The console switches to 7 while the cloud answers the switch to 7 with a failure `fails` times.
  const namesSeven = (body: unknown) => {
    const sent = body as JsonRecord
    return (sent.event_type === 'switchOutputScene' ? sent.output_scene_id : sent.editing_scene_id) === 7
  }
  it.each([
    { name: 'a passing failure is tried once more and says nothing', event: 'scene_switch', fails: 1, puts: 2, told: [] },
    { name: 'a lasting failure is tried once more, then told once', event: 'scene_switch', fails: 2, puts: 2, told: ['切换场景未能同步到云端，云端仍为原场景，请重新切换'] },
    { name: 'an editing switch the same', event: 'scene_edit', fails: 2, puts: 2, told: ['切换编辑场景未能同步到云端，请重新切换'] },
    { name: 'a switch the console has left for another is not tried again', event: 'scene_switch', fails: 2, puts: 1, told: [], then: 8 },
    { name: 'a switch of a console that has exited is not tried again', event: 'scene_switch', fails: 2, puts: 1, told: [], exits: true },
  ])('a scene switch the cloud refuses: $name', async ({ event, fails, puts, told, then, exits }) => {
    let refusals = fails
    world.routes.set('PUT /user/live/scene/switch', (body) =>
      namesSeven(body) && refusals-- > 0 ? Promise.reject(new FakeFailure(502, 'Bad Gateway')) : null,
    )
    state().consoleConnected = true
    state().outputSceneId = 5
    await consoleEvent(event, { id: 7 })
    if (then) await consoleEvent('scene_switch', { id: then })
    if (exits) state().consoleConnected = false
    await vi.advanceTimersByTimeAsync(1000)
    await settle(60)
    const sevens = calls('PUT', '/user/live/scene/switch').filter((c) => namesSeven(c.body))
    expect(sevens).toHaveLength(puts)
    // Every try is quiet: the client's toast would show in the hidden main window only.
    expect(sevens.every((c) => c.options?.quiet === true)).toBe(true)
    expect(world.toasts.map((toast) => toast.text)).toEqual(told)
    expect(state().sentSwitches.filter((s) => s.sceneId === 7)).toHaveLength(fails < puts ? 1 : 0)
  })

  it('a scene deleted while its creation runs is deleted in the cloud and never synced back', async () => {
    let answer: (value: unknown) => void = () => undefined
    world.routes.set('POST /user/live/scene', () => new Promise((resolve) => (answer = resolve)))
    world.routes.set('DELETE /user/live/scene/502', () => null)
    await consoleEvent('scene_created', { local_id: 'local-4', name: '临时' })
    await consoleEvent('scene_deleted', { id: 'local-4' })
    answer({ id: 502, name: '临时' })
    await settle(60)
    expect(calls('DELETE', '/user/live/scene/502')).toHaveLength(1)
    expect(world.cmds()).not.toContain('scene_sync')
    expect(state().scenes.map((s) => s.id)).toEqual([1, 2])
  })

  it('a deleted scene leaves the list only once the cloud deleted it', async () => {
    world.routes.set('DELETE /user/live/scene/2', () => Promise.reject(new FakeFailure(500, 'no')))
    await consoleEvent('scene_deleted', { id: '2' })
    expect(state().scenes.map((s) => s.id)).toEqual([1, 2])
    world.routes.set('DELETE /user/live/scene/2', () => null)
    await consoleEvent('scene_deleted', { id: '2' })
    expect(state().scenes.map((s) => s.id)).toEqual([1])
  })
})

describe('console material events', () => {
  it('an added material is created in the cloud and the scene re-synced at once', async () => {
    world.routes.set('POST /user/live/material', () => ({ id: 600 }))
    await consoleEvent('material_add', { scene_id: '1', kind: 'text', element: { name: '标题', x: 3 }, z_index: 4 })
    expect(calls('POST', '/user/live/material')[0].body).toEqual({
      room_id: 0,
      scene_id: 1,
      name: '标题',
      type: 'text',
      content: JSON.stringify({ tag: 'text', name: '标题', x: 3 }),
      src: '',
      speed: 0,
      is_lock: 0,
      status: 1,
      z_index: 4,
    })
    expect(world.cmds()).toEqual(['scene_sync'])
    expect(state().scenes[0].materials.map((m) => m.id)).toContain(600)
  })

  it.each([
    { kind: 'image', mtr: undefined, type: 'diy' },
    { kind: 'rect', mtr: 'score_bar', type: 'score_bar' },
    { kind: 'live_stream', mtr: undefined, type: 'live_stream' },
    { kind: undefined, mtr: undefined, type: 'diy' },
  ])('kind $kind with material type $mtr is stored as $type', async ({ kind, mtr, type }) => {
    world.routes.set('POST /user/live/material', () => ({ id: 601 }))
    await consoleEvent('material_add', { scene_id: 1, kind, mtr_type: mtr })
    expect(calls('POST', '/user/live/material')[0].body).toMatchObject({ type, name: kind ?? 'rect' })
  })

  it('a one-element document is stored as its converted content', async () => {
    world.routes.set('POST /user/live/material', () => ({ id: 602 }))
    await consoleEvent('material_add', { scene_id: 1, name: '库素材', doc: { elements: [{ tag: 'Text' }] } })
    const body = calls('POST', '/user/live/material')[0].body as JsonRecord
    expect(JSON.parse(String(body.content))).toEqual({ tag: 'Text', fromDoc: true, name: '库素材' })
  })

  it.each([
    { data: { scene_id: 'nope', base64: 'AAAA' }, toast: ['warning', '图片素材上传失败：当前场景未同步到服务器'] },
    { data: { scene_id: 1, base64: '' }, toast: ['warning', '图片素材上传失败：文件内容为空'] },
    { data: { scene_id: 1, base64: 'AAAA' }, toast: ['error', '图片上传失败：服务器未返回文件地址'], reply: {} },
    { data: { scene_id: 1, base64: 'AAAA' }, toast: ['error', '图片上传失败，请检查网络或重试'], reply: new FakeFailure(500, 'x') },
    // The upload is not quiet: the client's own toast was the one message.
    { data: { scene_id: 1, base64: 'AAAA' }, toast: undefined, reply: new CloudError('网络请求错误', { status: 502, told: true }) },
  ])('an image upload that cannot finish says why: $toast', async ({ data, toast, reply }) => {
    world.routes.set('UPLOAD /user/upload', () => (reply instanceof Error ? Promise.reject(reply) : reply))
    await consoleEvent('material_image_upload_request', data)
    expect(world.toasts.map((t) => [t.theme, t.text])).toEqual(toast ? [toast] : [])
    expect(calls('POST', '/user/live/material')).toEqual([])
    if (!data.base64 || data.scene_id === 'nope') expect(calls('UPLOAD', '/user/upload')).toEqual([])
  })

  it.each([
    [{ filePath: '/uploads/1.png', url: '/other.png' }, 'http://files.test/uploads/1.png'],
    [{ url: 'https://cdn.test/u.png' }, 'https://cdn.test/u.png'],
  ])('an upload answering %j is placed at %s', async (reply, source) => {
    world.routes.set('UPLOAD /user/upload', () => reply)
    world.routes.set('POST /user/live/material', () => ({ id: 604 }))
    await consoleEvent('material_image_upload_request', { scene_id: 1, base64: 'iVBORw==' })
    const body = calls('POST', '/user/live/material')[0].body as JsonRecord
    expect(JSON.parse(String(body.content)).source).toBe(source)
  })

  it('an uploaded image becomes an image material with the defaults filled in', async () => {
    world.routes.set('UPLOAD /user/upload', () => ({ filePath: 'https://files.test/u/1.png' }))
    world.routes.set('POST /user/live/material', () => ({ id: 603 }))
    await consoleEvent('material_image_upload_request', { scene_id: 1, base64: 'iVBORw==', rotation: NaN, stroke_color: [1, 2, 3, 4] })
    const file = calls('UPLOAD', '/user/upload')[0].body as File
    expect([file.name, file.type, file.size]).toEqual(['image.png', 'application/octet-stream', 4])
    const body = calls('POST', '/user/live/material')[0].body as JsonRecord
    expect(body).toMatchObject({ name: '图片素材', type: 'diy', status: 1, is_lock: 0, speed: 0, z_index: 0 })
    expect(JSON.parse(String(body.content))).toEqual({
      tag: 'image',
      x: 760,
      y: 490,
      w: 800,
      h: 450,
      source: 'https://files.test/u/1.png',
      rotation: 0,
      opacity: 1,
      visible: true,
      locked: false,
      corner_radius: 0,
      stroke_color: [1, 2, 3, 4],
      stroke_width: 0,
    })
    expect(world.cmds()).toEqual(['scene_sync'])
  })

  it('an edit traces its steps to the console, saves, and re-syncs after the default delay', async () => {
    world.routes.set('PUT /user/live/material', () => null)
    await consoleEvent('material_edit', { scene_id: 1, mtr_id: 11, element: { type: 'rect', x: 9, y: 8 } })
    const lines = world.actions.filter((a) => a.cmd === 'debug_log').map((a) => a.text)
    expect(lines).toEqual([
      'material_edit 收到 mtr=11 scene=1 el.type=rect el.x=9 el.y=8',
      'material_edit 查找 mtr=11: 命中（scene 1 素材数=2）',
      'material_edit 合并: element.x=9 content前={"tag":"Rect","x":1} →后={"tag":"Rect","x":9,"type":"rect","y":8}',
      'material_edit 保存成功 mtr=11 content.x=9 content.y=8',
    ])
    expect(world.cmds()).not.toContain('scene_sync')
    await vi.advanceTimersByTimeAsync(200)
    expect(world.cmds()).toContain('scene_sync')
  })

  it.each([
    { data: { scene_id: 'x', mtr_id: 11 }, last: 'material_edit scene/mtr 非法，跳过' },
    { data: { scene_id: 1, mtr_id: 99 }, last: 'material_edit 查找 mtr=99: 未命中（scene 1 素材数=2）' },
    { data: { scene_id: 404, mtr_id: 11 }, last: 'material_edit 查找 mtr=11: 未命中（scene 404 素材数=-1）' },
  ])('an edit that names nothing stops with "$last"', async ({ data, last }) => {
    await consoleEvent('material_edit', data)
    const lines = world.actions.filter((a) => a.cmd === 'debug_log').map((a) => a.text)
    expect(lines[lines.length - 1]).toBe(last)
    expect(calls('PUT', '/user/live/material')).toEqual([])
  })

  it('a failed save puts the record back and re-syncs the scene', async () => {
    world.routes.set('PUT /user/live/material', () => Promise.reject(new FakeFailure(500, '保存失败了')))
    await consoleEvent('material_edit', { scene_id: 1, mtr_id: 11, element: { x: 9, name: '新名' } })
    const lines = world.actions.filter((a) => a.cmd === 'debug_log').map((a) => a.text)
    expect(lines[lines.length - 1]).toBe('material_edit 保存失败 mtr=11: 保存失败了')
    const record = state().scenes[0].materials.find((m) => m.id === 11)!
    expect([record.name, record.content]).toEqual(['比分条', '{"tag":"Rect","x":1}'])
    expect(world.cmds()).toContain('scene_sync')
  })

  it('a failed save is not put back over a later edit that was saved', async () => {
    const answers: Array<(ok: boolean) => void> = []
    world.routes.set(
      'PUT /user/live/material',
      () => new Promise<void>((resolve, reject) => answers.push((ok) => (ok ? resolve() : reject(new FakeFailure(500, 'no'))))),
    )
    void consoleEvent('material_edit', { scene_id: 1, mtr_id: 11, element: { x: 100 } })
    void consoleEvent('material_edit', { scene_id: 1, mtr_id: 11, element: { x: 200 } })
    await settle(60)
    answers.shift()!(false)
    await settle(60)
    answers.shift()!(true)
    await settle(60)
    const record = () => state().scenes[0].materials.find((m) => m.id === 11)!
    expect(JSON.parse(String(record().content)).x).toBe(200)
    await vi.advanceTimersByTimeAsync(200)
    const syncs = world.actions.filter((a) => a.cmd === 'scene_sync')
    const shown = (syncs[syncs.length - 1].materials as Array<{ id: string; doc: { elements: JsonRecord[] } }>).find((e) => e.id === '11')
    expect(shown?.doc.elements[0].x).toBe(200)
  })

  it('saves of one material reach the cloud one after another, newest last', async () => {
    const answers: Array<() => void> = []
    world.routes.set('PUT /user/live/material', () => new Promise<void>((resolve) => answers.push(resolve)))
    for (const x of [1, 2, 3]) void consoleEvent('material_edit', { scene_id: 1, mtr_id: 11, element: { x } })
    await settle(60)
    expect(calls('PUT', '/user/live/material')).toHaveLength(1)
    while (answers.length) {
      answers.shift()!()
      await settle(60)
    }
    const xs = calls('PUT', '/user/live/material').map((c) => JSON.parse(String((c.body as JsonRecord).content)).x)
    expect(xs).toEqual([1, 2, 3])
  })

  it('a delete the cloud refuses puts the material back', async () => {
    world.routes.set('DELETE /user/live/material/11', () => Promise.reject(new FakeFailure(500, 'no')))
    await consoleEvent('material_deleted', { scene_id: 1, mtr_id: 11 })
    expect(state().scenes[0].materials.map((m) => m.id).sort()).toEqual([11, 12])
    expect(world.sourceCalls).toContain('plaza-relays')
  })

  it('a delete without a scene falls back on the editing scene', async () => {
    world.routes.set('DELETE /user/live/material/12', () => null)
    await consoleEvent('material_deleted', { scene_id: 'x', mtr_id: 12 })
    expect(state().scenes[0].materials.map((m) => m.id)).toEqual([11])
    expect(world.cmds()).toEqual([])
  })

  it.each([
    { event: 'material_lock', data: { locked: true }, path: '/user/live/material/11/lock', body: { is_lock: 1 }, key: 'is_lock', value: 1 },
    { event: 'material_lock', data: { locked: 'yes' }, path: '/user/live/material/11/lock', body: { is_lock: 0 }, key: 'is_lock', value: 0 },
    { event: 'material_visibility', data: { visible: false }, path: '/user/live/material/11/status', body: { status: 0 }, key: 'status', value: 0 },
  ])('$event $data writes $body to the cloud, then the record', async ({ event, data, path, body, key, value }) => {
    world.routes.set(`PUT ${path}`, () => null)
    await consoleEvent(event, { scene_id: 1, mtr_id: 11, ...data })
    expect(calls('PUT', path)[0].body).toEqual(body)
    expect(state().scenes[0].materials.find((m) => m.id === 11)?.[key]).toBe(value)
  })

  it('a refused visibility change leaves the record and re-syncs the console', async () => {
    world.routes.set('PUT /user/live/material/11/status', () => Promise.reject(new FakeFailure(500, 'no')))
    await consoleEvent('material_visibility', { scene_id: 1, mtr_id: 11, visible: false })
    await vi.advanceTimersByTimeAsync(0)
    expect(state().scenes[0].materials.find((m) => m.id === 11)?.status).toBeUndefined()
    expect(world.cmds()).toEqual(['scene_sync'])
  })

  it('reorders keep numeric entries only and go back when the cloud refuses', async () => {
    world.routes.set('PUT /user/live/material/batch', () => null)
    await consoleEvent('material_zindex', { scene_id: 1, list: [{ id: 11, z_index: 5 }, { id: 'a', z_index: 1 }, { id: 12 }] })
    expect(calls('PUT', '/user/live/material/batch')[0].body).toEqual({ scene_id: 1, items: [{ id: 11, z_index: 5 }] })
    world.routes.set('PUT /user/live/material/batch', () => Promise.reject(new FakeFailure(500, 'no')))
    await consoleEvent('material_zindex', { scene_id: 1, list: [{ id: 11, z_index: 9 }] })
    expect(state().scenes[0].materials.find((m) => m.id === 11)?.z_index).toBe(5)
  })
})

describe('other console events', () => {
  it.each([
    { event: 'live_notice', data: { message: '注意' }, toasts: [['warning', '注意', undefined]] },
    { event: 'live_notice', data: { message: '' }, toasts: [] },
    { event: 'stream_error', data: {}, toasts: [['error', '直播流拉流失败', 4000]] },
    { event: 'stream_error', data: { message: '断流' }, toasts: [['error', '断流', 4000]] },
    { event: 'not_an_event', data: {}, toasts: [] },
  ])('$event $data', async ({ event, data, toasts }) => {
    await consoleEvent(event, data)
    expect(world.toasts.map((t) => [t.theme, t.text, t.durationMs])).toEqual(toasts)
  })

  it('a designer save replaces the content, saves it and re-syncs at once', async () => {
    world.routes.set('PUT /user/live/material', () => null)
    world.fire('designer-material-saved', { id: 11, doc: { elements: [{ tag: 'Text', text: '新' }] } })
    await settle(60)
    const body = calls('PUT', '/user/live/material')[0].body as JsonRecord
    expect(JSON.parse(String(body.content))).toEqual({ tag: 'Text', fromDoc: true, text: '新' })
    expect(world.cmds()).toEqual(['scene_sync'])
  })
})
