import { describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { Select as TSelect } from 'tdesign-vue-next'
import { i18n } from '@/shell/catalogue'

const api = vi.hoisted(() => ({ listOrganizationTypes: vi.fn(), applyOrganization: vi.fn() }))
vi.mock('./api', () => api)
vi.mock('@/shell/toast', () => ({ toast: { warning: vi.fn(), success: vi.fn(), error: vi.fn() } }))

import OrgApplyDialog from './OrgApplyDialog.vue'

describe('the onboarding dialog', () => {
  it('says the organisation types could not be read instead of offering none, and reads them when it shows again', async () => {
    api.listOrganizationTypes.mockRejectedValueOnce(new Error('HTTP 502')).mockResolvedValueOnce([{ code: 'venue', name: '场馆' }])
    const dialog = shallowMount(OrgApplyDialog, {
      props: { visible: true, reread: async () => undefined },
      global: { plugins: [i18n], stubs: { TDialog: { template: '<div><slot /></div>' } } },
    })
    await flushPromises()
    const select = () => dialog.findComponent(TSelect)
    expect(select().props('empty')).toBe('机构类型未能读取，请重新打开重试')
    await dialog.setProps({ visible: false } as never)
    await dialog.setProps({ visible: true } as never)
    await flushPromises()
    expect(select().props('empty')).toBeUndefined()
    expect(select().props('options')).toEqual([{ label: '场馆', value: 'venue' }])
  })
})
