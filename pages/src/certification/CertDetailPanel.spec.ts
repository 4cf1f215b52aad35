import { describe, expect, it, vi } from 'vitest'
import { flushPromises, shallowMount } from '@vue/test-utils'
import { i18n } from '@/shell/catalogue'

const api = vi.hoisted(() => ({ getProductDetail: vi.fn(), getMyCertifications: vi.fn(), listSports: vi.fn(), listServices: vi.fn() }))
vi.mock('./api', () => api)

import CertDetailPanel from './CertDetailPanel.vue'

const product = { id: 5, name: '自媒体认证', price: 99, subjectType: 'personal', benefits: [], description: '', types: [], formFields: [] }
const mine = { certifications: [], applications: [{ id: 9, certificationId: 5, status: 2, sportIds: [1], serviceIds: [], formData: '{}' }] }

describe('the certification detail', () => {
  it('that could not be read is told as such with a retry, never as not found', async () => {
    api.getProductDetail.mockRejectedValueOnce(new Error('HTTP 502')).mockResolvedValue(product)
    api.getMyCertifications.mockResolvedValue(mine)
    api.listSports.mockResolvedValue([{ id: 1, name: '篮球' }])
    api.listServices.mockResolvedValue([])
    const panel = shallowMount(CertDetailPanel, { props: { productId: 5 }, global: { plugins: [i18n] } })
    await flushPromises()
    const notRead = panel.findComponent({ name: 'NotRead' })
    expect([notRead.exists(), panel.find('[data-test="detail-not-found"]').exists()]).toEqual([true, false])
    notRead.vm.$emit('retry')
    await flushPromises()
    expect(panel.findComponent({ name: 'NotRead' }).exists()).toBe(false)
    expect(panel.text()).toContain('运动项目')
    expect(panel.text()).not.toContain('未能读取')
  })

  it('names sports it could not read as not read rather than leaving the section out', async () => {
    api.getProductDetail.mockResolvedValue(product)
    api.getMyCertifications.mockResolvedValue(mine)
    api.listSports.mockRejectedValue(new Error('timeout'))
    api.listServices.mockResolvedValue([])
    const panel = shallowMount(CertDetailPanel, { props: { productId: 5 }, global: { plugins: [i18n] } })
    await flushPromises()
    expect(panel.text()).toContain('运动项目')
    expect(panel.text()).toContain('未能读取')
  })
})
