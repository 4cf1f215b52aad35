import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'

const toasts = vi.hoisted(() => [] as string[])
vi.mock('@/shell/toast', () => ({
  toast: {
    success: (text: string) => toasts.push(`success:${text}`),
    warning: (text: string) => toasts.push(`warning:${text}`),
    error: (text: string) => toasts.push(`error:${text}`),
  },
}))
vi.mock('@/bridge', () => ({ invoke: async () => undefined, listen: async () => () => undefined }))

import { CloudError } from '@/cloud/api'
import { bindCloudClient } from '@/matches'
import { createDialogTurns } from '@/shell/dialog-turns'
import { createFakeCloud } from '@/matches/fake-cloud'
import { i18n } from '@/shell/catalogue'
import AthleteFormDialog from './AthleteFormDialog.vue'
import { useCurrentMatchInfo } from './match-store'

// The kit's dialog drawn in place: jsdom cannot place its overlay.
const DialogStub = defineComponent({
  name: 'TDialog',
  setup(_props, { slots }) {
    return () => h('div', slots.default?.())
  },
})

const match = {
  id: 5,
  eventId: 1,
  currentPeriod: 'Q-1',
  participants: [
    { side: 'home', participantId: 7, nameSnapshot: '猛龙队' },
    { side: 'guest', participantId: 8, nameSnapshot: '飞鹰队' },
  ],
  sport: { sport_key: 'basketball', has_stat_schema: true, periods: ['Q-1'], event_types: [{ key: 'p3', kind: 'stat', points: 3 }] },
}
const player = { entityId: 71, name: '李雷', number: '7', memberType: 'athlete', isPresent: true, isStarter: false, onCourt: false, points: 0, stats: {} }

beforeEach(() => {
  toasts.length = 0
})

describe('editing an athlete', () => {
  it.each([
    ['the member list cannot be read', () => new Error('down')],
    ['the member is not in the list', () => ({ list: [{ id: 99, name: '别人' }] })],
  ])('says so when %s, and saving stays off', async (_name, members) => {
    bindCloudClient(
      createFakeCloud((request) => (request.path.startsWith('/user/participant/member/list') ? members() : request.path === '/user/match/5' ? match : {})),
    )
    setActivePinia(createPinia())
    await useCurrentMatchInfo().changeCurrentMatch(5)
    const dialog = mount(AthleteFormDialog, {
      props: { side: 'home', player, turns: createDialogTurns(ref(true)) },
      global: { plugins: [i18n], stubs: { TDialog: DialogStub } },
    })
    await flushPromises()
    expect(toasts).toEqual(['warning:运动员资料读取失败，请关闭后重试'])
    expect(dialog.get('[data-read-failed]').text()).toBe('运动员资料读取失败，请关闭后重试')
    expect(dialog.get('[data-action="save-athlete"]').attributes('disabled')).toBeDefined()
    dialog.unmount()
  })
})

describe('adding an athlete', () => {
  const athlete = (id: number, name: string, number: string) => ({ ...player, entityId: id, name, number })
  const statWith = (players: unknown[]) => ({ teams: [{ participantId: 7, score: 0, players }] })

  async function openAdd(answer: (request: { method: string; path: string }) => unknown) {
    bindCloudClient(createFakeCloud((request) => (request.path === '/user/match/5' ? match : answer(request))))
    setActivePinia(createPinia())
    await useCurrentMatchInfo().changeCurrentMatch(5)
    const turns = createDialogTurns(ref(false))
    turns.open()
    const dialog = mount(AthleteFormDialog, { props: { side: 'home', turns }, global: { plugins: [i18n], stubs: { TDialog: DialogStub } } })
    await flushPromises()
    const type = async (name: string, number: string) => {
      await dialog.get('[data-field="name"] input').setValue(name)
      await dialog.get('[data-field="number"] input').setValue(number)
    }
    const save = async () => {
      await dialog.get('[data-action="save-athlete"]').trigger('click')
      await flushPromises()
    }
    return { dialog, turns, type, save }
  }

  it('an add whose answer is lost is not told as failed; the roster read back refuses the same number', async () => {
    // The cloud adds the athlete, but its answer never arrives.
    const roster = [athlete(71, '李雷', '7')]
    const posts: string[] = []
    const { dialog, turns, type, save } = await openAdd((request) => {
      if (request.path.startsWith('/user/match/stat')) return statWith(roster)
      if (request.method === 'POST' && request.path === '/user/participant/member') {
        posts.push(request.path)
        roster.push(athlete(72, '赵六', '9'))
        return new CloudError('请求超时，请稍后重试', { kind: 'timeout' })
      }
      return {}
    })
    await type('赵六', '9')
    await save()
    expect(toasts).toEqual(['warning:未能确认是否已保存，已重新读取列表，请核对后再提交'])
    expect(turns.isOpen(turns.turn.value)).toBe(true)
    await save()
    expect(toasts.at(-1)).toBe('warning:该球队已有 9 号运动员，请更换号码')
    expect(posts).toHaveLength(1)
    dialog.unmount()
  })

  it('an add the cloud refused is told as failed and sent again as it is', async () => {
    let posts = 0
    const { dialog, type, save } = await openAdd((request) => {
      if (request.path.startsWith('/user/match/stat')) return statWith([])
      if (request.method === 'POST') return ++posts === 1 ? new CloudError('姓名重复', { code: 500, status: 200, kind: 'refused' }) : { id: 72 }
      return {}
    })
    await type('赵六', '9')
    await save()
    expect(toasts).toEqual(['warning:添加失败，请重试'])
    await save()
    expect(toasts.at(-1)).toBe('success:添加成功')
    expect(posts).toBe(2)
    dialog.unmount()
  })
})
