import { describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { i18n } from '@/shell/catalogue'

const api = vi.hoisted(() => ({ listSports: vi.fn() }))
vi.mock('@/shell/toast', () => ({ toast: { error: vi.fn(), success: vi.fn(), warning: vi.fn(), info: vi.fn() } }))
vi.mock('./games-api', async (original) => ({ ...(await original<object>()), listSports: api.listSports }))

import SetGames from './SetGames.vue'
import { useGamesStore } from './games-store'

describe('the event dialog', () => {
  it('says the sports could not be read instead of offering none, and keeps those it had', async () => {
    setActivePinia(createPinia())
    const games = useGamesStore()
    api.listSports.mockResolvedValueOnce([{ id: 1, name: '篮球' }]).mockRejectedValueOnce(new Error('HTTP 502'))
    const dialog = shallowMount(SetGames, {
      global: {
        plugins: [i18n],
        stubs: {
          TDialog: { template: '<div><slot /></div>' },
          TForm: { template: '<form><slot /></form>', methods: { clearValidate: () => undefined } },
          TFormItem: { template: '<div><slot /></div>' },
          TSelect: { name: 'TSelect', props: ['empty'], template: '<div><slot /></div>' },
        },
      },
    })
    const select = () => dialog.findComponent({ name: 'TSelect' })
    games.startSetGames()
    await flushPromises()
    expect(select().props('empty')).toBeUndefined()
    games.closeSetGames()
    await flushPromises()
    games.startSetGames()
    await flushPromises()
    expect(select().props('empty')).toBe('运动项目未能读取，请重新打开重试')
    expect(dialog.findAllComponents({ name: 'TOption' }).map((option) => option.props('label'))).toEqual(['篮球'])
  })
})
