import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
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

import { bindCloudClient } from '@/matches'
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
      props: { side: 'home', player },
      global: { plugins: [i18n], stubs: { TDialog: DialogStub } },
    })
    await flushPromises()
    expect(toasts).toEqual(['warning:运动员资料读取失败，请关闭后重试'])
    expect(dialog.get('[data-read-failed]').text()).toBe('运动员资料读取失败，请关闭后重试')
    expect(dialog.get('[data-action="save-athlete"]').attributes('disabled')).toBeDefined()
    dialog.unmount()
  })
})
