import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { ProductDetail } from './records'

const { api, warnings } = vi.hoisted(() => ({
  warnings: [] as string[],
  api: {
    getMyCertifications: vi.fn(),
    getOrganizationStatus: vi.fn(),
    getProductDetail: vi.fn(),
    listMediaAccounts: vi.fn(),
    listProducts: vi.fn(),
    listServices: vi.fn(),
    listSports: vi.fn(),
  },
}))

vi.mock('@/shell/catalogue', () => ({ t: (key: string) => key }))
vi.mock('@/shell/toast', () => ({ toast: { warning: (text: string) => warnings.push(text) } }))
vi.mock('./api', () => api)

import { CloudError } from '@/cloud/api'
import { useApplyForm } from './use-apply-form'
import { deferred } from '@/shell/deferred'

function product(id: number, fields: string[] = ['realName']): ProductDetail {
  return {
    id,
    name: `p${id}`,
    price: 99,
    subjectType: 'personal',
    benefits: [],
    description: '',
    types: [{ code: 'anchor', name: 'a', certPrice: 0 }, { code: 'coach', name: 'c', certPrice: 0 }],
    formFields: fields.map((key) => ({ key, label: key, type: 'text', required: true, placeholder: '', options: [] })),
  }
}

const settle = () => new Promise((done) => setTimeout(done, 0))

describe('the apply form', () => {
  beforeEach(() => {
    warnings.length = 0
    for (const mock of Object.values(api)) mock.mockReset()
    api.listProducts.mockResolvedValue([
      { id: 11, name: 'p11', price: 99, subjectType: 'personal', benefits: [] },
      { id: 12, name: 'p12', price: 299, subjectType: 'personal', benefits: [] },
    ])
    api.listSports.mockResolvedValue([])
    api.listServices.mockResolvedValue([])
    api.listMediaAccounts.mockResolvedValue([])
  })

  it('applies a product detail only while that product is still selected', async () => {
    const first = deferred<ProductDetail>()
    const second = deferred<ProductDetail>()
    api.getProductDetail.mockImplementation((id: number) => (id === 11 ? first.promise : second.promise))
    const leave = vi.fn()
    const form = useApplyForm({ subject: 'personal', tiedApplicationId: 0, modifyId: 0 }, leave)
    await form.start()
    expect(form.selectedId.value).toBe(11)
    const choosing = form.selectProduct(12)
    second.resolve(product(12, ['email']))
    await choosing
    first.resolve(product(11, ['realName']))
    await settle()
    expect(form.detail.value?.id).toBe(12)
    expect(Object.keys(form.values)).toEqual(['email'])
    expect(form.detailLoading.value).toBe(false)
  })

  it('takes a changed application\'s values once and clears identity tags on another product', async () => {
    api.getMyCertifications.mockResolvedValue({
      applications: [
        { id: 7, status: 3, subjectType: 'personal', certificationId: 12, typeCode: 'coach', formData: '{"realName":"张明"}', sportIds: [2] },
      ],
    })
    api.getProductDetail.mockImplementation(async (id: number) => product(id))
    const form = useApplyForm({ subject: 'org', tiedApplicationId: 0, modifyId: 7 }, vi.fn())
    await form.start()
    await settle()
    expect(form.subject.value).toBe('personal')
    expect(form.selectedId.value).toBe(12)
    expect(form.identityTags.value).toEqual(['coach'])
    expect(form.values.realName).toBe('张明')
    expect(form.sportIds.value).toEqual([2])

    await form.selectProduct(11)
    expect(form.identityTags.value).toEqual([])
    expect(form.values.realName).toBe('')
    await form.selectProduct(12)
    expect(form.identityTags.value).toEqual([])
    expect(form.values.realName).toBe('')
  })

  it.each([
    ['no longer in status 3', [{ id: 7, status: 1 }]],
    ['gone', []],
  ])('leaves with a warning when the application is %s', async (_name, applications) => {
    api.getMyCertifications.mockResolvedValue({ applications })
    const leave = vi.fn()
    const form = useApplyForm({ subject: 'personal', tiedApplicationId: 0, modifyId: 7 }, leave)
    await form.start()
    expect(warnings).toEqual(['certification.apply.notModifiable'])
    expect(leave).toHaveBeenCalledOnce()
    expect(api.listProducts).not.toHaveBeenCalled()
  })

  it.each([
    ['the subject has no products', () => Promise.resolve([]), ['certification.apply.noProducts']],
    // Not read is not "none to apply for".
    ['the list failed untold', () => Promise.reject(new Error('no reply')), ['certification.apply.productsNotRead']],
    // The client showed the network error: that is the one message, and no claim that nothing is for sale.
    ['the client told the failure', () => Promise.reject(new CloudError('网络请求错误', { status: 502, told: true })), []],
  ])('without products when %s', async (_name, reply, shown) => {
    api.listProducts.mockImplementation(reply)
    const form = useApplyForm({ subject: 'personal', tiedApplicationId: 0, modifyId: 0 }, vi.fn())
    await form.start()
    expect(warnings).toEqual(shown)
    expect(api.getProductDetail).not.toHaveBeenCalled()
  })

  it('keeps what was typed when the organisation onboards, and a status read still under way loses to it', async () => {
    const orgDetail = (id: number): ProductDetail => ({
      ...product(id, ['orgName', 'contactName', 'contactPhone', 'scale']),
      subjectType: 'org',
      types: [{ code: 'club', name: 'c', certPrice: 0 }, { code: 'venue', name: 'v', certPrice: 0 }],
    })
    api.getProductDetail.mockImplementation(async (id: number) => orgDetail(id))
    const firstRead = deferred<unknown>()
    api.getOrganizationStatus.mockReturnValueOnce(firstRead.promise)
    const form = useApplyForm({ subject: 'org', tiedApplicationId: 0, modifyId: 0 }, vi.fn())
    await form.start()
    await settle()
    form.values.contactName = '李雷'
    form.values.scale = '50人以下'
    form.serviceIds.value = [11]

    form.onboarded({ organizationId: null, application: { id: 8, status: 0 } }, {
      name: '星火体育',
      type: 'venue',
      contactName: '王强',
      contactPhone: '13700001111',
    })
    firstRead.resolve({ organizationId: null, application: null })
    await settle()
    expect(form.onboarding.value).toEqual({ state: 'reviewing', organizationId: 0, applicationId: 8 })
    expect({ ...form.values }).toEqual({ orgName: '星火体育', contactName: '李雷', contactPhone: '13700001111', scale: '50人以下' })
    expect(form.orgType.value).toBe('venue')
    expect(form.serviceIds.value).toEqual([11])
  })

  it('a status that could not be read after the onboarding is told as not read, not as "not onboarded", and read again', async () => {
    api.getProductDetail.mockImplementation(async (id: number) => ({ ...product(id), subjectType: 'org' }))
    api.getOrganizationStatus.mockResolvedValue({ organizationId: null, application: null })
    const form = useApplyForm({ subject: 'org', tiedApplicationId: 0, modifyId: 0 }, vi.fn())
    await form.start()
    await settle()
    expect(form.onboarding.value.state).toBe('apply')
    form.onboarded(null, null)
    expect(form.onboarding.value.state).toBe('unread')
    api.getOrganizationStatus.mockResolvedValue({ organizationId: 9, application: null })
    await form.onboardingReady()
    expect(form.onboarding.value).toEqual({ state: 'ok', organizationId: 9, applicationId: 0 })
  })

  it('lets a submit wait for the organisation status', async () => {
    api.getProductDetail.mockImplementation(async (id: number) => ({ ...product(id), subjectType: 'org' }))
    const read = deferred<unknown>()
    api.getOrganizationStatus.mockReturnValue(read.promise)
    const form = useApplyForm({ subject: 'org', tiedApplicationId: 0, modifyId: 0 }, vi.fn())
    await form.start()
    let ready = false
    const waiting = form.onboardingReady().then(() => (ready = true))
    await settle()
    expect(ready).toBe(false)
    read.resolve({ organizationId: 9, application: null })
    await waiting
    expect(form.onboarding.value).toEqual({ state: 'ok', organizationId: 9, applicationId: 0 })
  })

  it('tells a status it could not read as such, never as "not onboarded", and reads it again on a retry or a submit', async () => {
    api.getProductDetail.mockImplementation(async (id: number) => ({ ...product(id), subjectType: 'org' }))
    api.getOrganizationStatus.mockRejectedValueOnce(new Error('HTTP 502')).mockRejectedValueOnce(new Error('timeout'))
    api.getOrganizationStatus.mockResolvedValue({ organizationId: 9, application: null })
    const form = useApplyForm({ subject: 'org', tiedApplicationId: 0, modifyId: 0 }, vi.fn())
    await form.start()
    await settle()
    expect(form.onboarding.value.state).toBe('unread')
    await form.readOnboarding()
    expect(form.onboarding.value.state).toBe('unread')
    await form.onboardingReady()
    expect(form.onboarding.value).toEqual({ state: 'ok', organizationId: 9, applicationId: 0 })
    expect(api.getOrganizationStatus).toHaveBeenCalledTimes(3)
  })

  it.each([
    ['the sports', 'listSports', 'sportsRead', 'sports', 'reloadSports'],
    ['the media accounts', 'listMediaAccounts', 'accountsRead', 'accounts', 'reloadAccounts'],
    ['the services', 'listServices', 'servicesRead', 'services', 'reloadServices'],
  ] as const)('%s that could not be read are told as such, not as none, and read again on a retry', async (_name, call, read, list, reload) => {
    api.getProductDetail.mockImplementation(async (id: number) => ({ ...product(id), subjectType: 'org' }))
    api.getOrganizationStatus.mockResolvedValue({ organizationId: 9, application: null })
    api[call].mockRejectedValueOnce(new Error('HTTP 502'))
    const form = useApplyForm({ subject: 'org', tiedApplicationId: 0, modifyId: 0 }, vi.fn())
    await form.start()
    expect(form[read]).toEqual({ known: false, failed: true, reading: false })
    api[call].mockResolvedValueOnce([{ id: 3 }])
    await form[reload]()
    expect(form[read]).toEqual({ known: true, failed: false, reading: false })
    expect(form[list].value).toEqual([{ id: 3 }])
  })

  it('leaves a change whose application could not be read saying so, not that it cannot be changed', async () => {
    api.getMyCertifications.mockRejectedValue(new Error('timeout'))
    const leave = vi.fn()
    const form = useApplyForm({ subject: 'personal', tiedApplicationId: 0, modifyId: 7 }, leave)
    await form.start()
    expect(warnings).toEqual(['certification.apply.applicationNotRead'])
    expect(leave).toHaveBeenCalledTimes(1)
  })

  it('ties a new organisation application to the given onboarding application without asking', async () => {
    api.getProductDetail.mockImplementation(async (id: number) => ({ ...product(id), subjectType: 'org' }))
    const form = useApplyForm({ subject: 'org', tiedApplicationId: 4, modifyId: 0 }, vi.fn())
    await form.start()
    await settle()
    expect(form.onboarding.value).toEqual({ state: 'reviewing', organizationId: 0, applicationId: 4 })
    expect(api.getOrganizationStatus).not.toHaveBeenCalled()
    expect(form.orgType.value).toBe('anchor')
  })
})
