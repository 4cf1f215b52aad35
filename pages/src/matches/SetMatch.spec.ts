import { describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { i18n } from '@/shell/catalogue'

vi.mock('@/shell/toast', () => ({ toast: { error: vi.fn(), success: vi.fn(), warning: vi.fn(), info: vi.fn() } }))
vi.mock('@/bridge', () => ({ invoke: async () => undefined, listen: async () => () => undefined }))

import { bindCloudClient } from './cloud-client'
import { createFakeCloud } from './fake-cloud'
import SetMatch from './SetMatch.vue'
import { useGamesStore } from './games-store'

describe('the match dialog', () => {
  it.each([
    ['the teams were read: an empty choice is the kit\'s own', { list: [] }, undefined],
    ['the teams could not be read: the empty choice says so', new Error('HTTP 502'), '球队未能读取，请关闭后点击刷新重试'],
  ])('%s', async (_case, teamsReply, empty) => {
    bindCloudClient(
      createFakeCloud((request) => {
        if (request.path === '/user/event/list') return { list: [{ id: 1, name: '春季联赛' }] }
        if (request.path.startsWith('/user/participant/list')) return teamsReply
        return { list: [] }
      }),
    )
    setActivePinia(createPinia())
    const games = useGamesStore()
    await games.loadEventList()
    await flushPromises()
    const dialog = shallowMount(SetMatch, {
      global: {
        plugins: [i18n],
        stubs: {
          TDialog: { template: '<div><slot /></div>' },
          TForm: { template: '<form><slot /></form>', methods: { clearValidate: () => undefined, reset: () => undefined } },
          TFormItem: { template: '<div><slot /></div>' },
          TSelect: { name: 'TSelect', props: ['empty'], template: '<div><slot /></div>' },
        },
      },
    })
    games.openSetMatch()
    await flushPromises()
    const selects = dialog.findAllComponents({ name: 'TSelect' })
    expect(selects.map((select) => select.props('empty'))).toEqual([empty, empty])
  })
})
