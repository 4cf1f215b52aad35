import { beforeEach, describe, expect, it } from 'vitest'
import { CloudError } from '@/cloud/api'
import { createLiveDirector, type LiveDirector } from './director'
import { statKeyFor } from './stats-shortcut'
import { createFakeWorld, FakeFailure, settle, type FakeWorld } from './test-fakes'
import type { JsonRecord } from './types'

const schema = {
  sport_key: 'basketball',
  event_types: [
    { key: 'ft_made', kind: 'stat', points: 1 },
    { key: 'two_made', kind: 'stat', points: 2 },
    { key: 'two_bonus', kind: 'stat', points: 2, extra: true },
    { key: 'three_made', kind: 'timer', points: 3 },
    { key: 'tech_foul', kind: 'stat', points: 0 },
  ],
}

describe('shortcut keys', () => {
  it.each([
    ['foul', undefined, 'foul'],
    ['score1', undefined, 'free_throw_sink'],
    ['score2', { sport_key: '' }, 'perimeter_shot_sink'],
    ['score3', null, 'three_shot_sink'],
    ['score1', schema, 'ft_made'],
    ['score2', schema, 'two_made'],
    ['score3', schema, undefined],
    ['foul', schema, 'tech_foul'],
    ['foul', { sport_key: 'x', event_types: [] }, undefined],
    ['jump', undefined, undefined],
    // Names from outside that plain objects carry on their prototype.
    ['constructor', undefined, undefined],
    ['__proto__', undefined, undefined],
    ['toString', undefined, undefined],
  ])('%s with schema %j records %s', (action, sport, expected) => {
    expect(statKeyFor(action, sport)).toBe(expected)
  })
})

let world: FakeWorld
let director: LiveDirector

beforeEach(async () => {
  world = createFakeWorld()
  director = createLiveDirector(world.deps)
  await director.open()
  world.routes.set('MATCH post', () => ({ id: 1 }))
})

async function shortcut(data: JsonRecord): Promise<void> {
  world.fire('director:event', { type: 'event', event: 'stats_shortcut', data })
  await settle(60)
}

function texts(): string[] {
  return world.toasts.map((t) => t.text)
}

describe('statistics shortcuts from the console', () => {
  it('warns without a current match', async () => {
    await shortcut({ action: 'score2', side: 'home' })
    expect(texts()).toEqual(['导播台尚未同步赛程，技术统计快捷键不可用'])
  })

  it('posts one record for the guest team with the schema key, and tells the other windows', async () => {
    director.context.state.currentMatchId = 31
    world.routes.set('MATCH view/31', () => ({ match: { now_stage: 'Q-3', home_team_id: 101, guest_team_id: 202, sport: schema } }))
    await shortcut({ action: 'score2', side: 'guest' })
    expect(world.restCalls.filter((c) => c.path === 'post').map((c) => c.body)).toEqual([
      { matchId: 31, entityType: 'team', entityId: 202, statType: 'two_made', value: 1, period: 'Q-3' },
    ])
    expect(world.relays).toContainEqual(['match:data-changed', { matchId: 31, kind: 'record', source: 'director' }])
  })

  it.each([
    { view: { match: { now_stage: 'R-0' } }, action: 'score1', text: '比赛尚未开始，请先进入首阶段开始比赛' },
    { view: { match: { now_stage: 'Q-1', sport: schema } }, action: 'score3', text: '当前运动项目未配置该统计项' },
    { view: new FakeFailure(500, 'x'), action: 'foul', text: '技术统计记录失败，请重试' },
  ])('$action warns "$text" and posts nothing', async ({ view, action, text }) => {
    director.context.state.currentMatchId = 31
    world.routes.set('MATCH view/31', () => (view instanceof Error ? Promise.reject(view) : view))
    await shortcut({ action, side: 'home' })
    expect(texts()).toEqual([text])
    expect(world.restCalls.filter((c) => c.path === 'post')).toEqual([])
  })

  it.each([
    { records: [{ id: 5 }, { id: 6 }, { id: 7, undoOf: 6 }], deleted: ['delete/6'] },
    { records: [{ id: 5 }, { id: 6, undo_id: 2 }, { id: 0 }], deleted: ['delete/5'] },
    { records: [{ id: 7, undoOf: 6 }, { id: 8, undoId: 1 }], deleted: [] },
    { records: [], deleted: [] },
  ])('undo over $records deletes $deleted', async ({ records, deleted }) => {
    director.context.state.currentMatchId = 31
    world.routes.set('MATCH view/31', () => ({ match: { now_stage: 'Q-1', status: 1 } }))
    world.routes.set('MATCH records/31', () => records)
    for (const id of [5, 6]) world.routes.set(`MATCH delete/${id}`, () => null)
    await shortcut({ action: 'undo' })
    expect(world.restCalls.filter((c) => c.path.startsWith('delete/')).map((c) => c.path)).toEqual(deleted)
    expect(texts()).toEqual(deleted.length ? [] : ['暂无可撤销的记录'])
    if (deleted.length) expect(world.relays).toContainEqual(['match:data-changed', { matchId: 31, kind: 'undo', source: 'director' }])
  })

  // Filing a record and removing one are not quiet calls: the client shows their failure itself.
  it.each([
    { name: 'a press the client already told', route: 'MATCH post', failure: () => new CloudError('网络请求错误', { status: 502, told: true }), shown: [] },
    { name: 'an undo the client already told', route: 'MATCH delete/6', failure: () => new CloudError('记录不存在', { code: 4004, told: true }), shown: [] },
    { name: 'a press nobody told', route: 'MATCH post', failure: () => new FakeFailure(500, 'x'), shown: ['技术统计记录失败，请重试'] },
  ])('$name shows $shown', async ({ route, failure, shown }) => {
    director.context.state.currentMatchId = 31
    world.routes.set('MATCH view/31', () => ({ match: { now_stage: 'Q-1', home_team_id: 101, guest_team_id: 202 } }))
    world.routes.set('MATCH records/31', () => [{ id: 6 }])
    world.routes.set(route, () => Promise.reject(failure()))
    await shortcut({ action: route === 'MATCH post' ? 'score2' : 'undo', side: 'home' })
    expect(texts()).toEqual(shown)
  })

  // The same rule as the statistics window's presses.
  it.each([
    { status: 2, action: 'score2', text: '本场比赛已结束，数据不能再修改' },
    { status: 2, action: 'undo', text: '本场比赛已结束，数据不能再修改' },
    { status: 3, action: 'foul', text: '本场比赛已取消，数据不能再修改' },
    { status: 3, action: 'undo', text: '本场比赛已取消，数据不能再修改' },
  ])('$action on a match with status $status changes nothing and says "$text"', async ({ status, action, text }) => {
    director.context.state.currentMatchId = 31
    world.routes.set('MATCH view/31', () => ({ match: { now_stage: 'Q-4', status, home_team_id: 101, guest_team_id: 202 } }))
    world.routes.set('MATCH records/31', () => [{ id: 6 }])
    world.routes.set('MATCH delete/6', () => null)
    await shortcut({ action, side: 'home' })
    expect(world.restCalls.filter((c) => c.path === 'post' || c.path.startsWith('delete/'))).toEqual([])
    expect(world.relays.filter(([event]) => event === 'match:data-changed')).toEqual([])
    expect(texts()).toEqual([text])
  })
})
