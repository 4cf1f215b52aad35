import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const fakes = vi.hoisted(() => ({ errors: [] as string[], loadAssistants: vi.fn(), addAssistantCall: vi.fn(), editAssistantCall: vi.fn() }))
vi.mock('@/shell/toast', () => ({ toast: { error: (text: string) => fakes.errors.push(text), success: () => undefined } }))
vi.mock('./api', () => ({
  loadAssistants: fakes.loadAssistants,
  addAssistantCall: fakes.addAssistantCall,
  editAssistantCall: fakes.editAssistantCall,
  deleteAssistantCall: vi.fn(),
}))

import { CloudError } from '@/cloud/api'
import { useAssistantStore } from './store'

describe('a failed list load', () => {
  beforeEach(() => {
    fakes.errors.length = 0
    setActivePinia(createPinia())
  })

  it.each([
    ['says so when nobody has', new Error('down'), ['获取助理列表失败']],
    // The client has shown the cloud's text, a network failure or the lost sign-in: one message, not two.
    ['adds nothing to what the client has told', new CloudError('网络请求错误', { status: 502, told: true }), []],
  ])('%s and keeps the list', async (_name, failure, expected) => {
    const store = useAssistantStore()
    store.assistants = [{ id: 1 } as never]
    fakes.loadAssistants.mockRejectedValue(failure)
    await store.refreshAssistantList()
    expect(fakes.errors).toEqual(expected)
    expect(store.assistants).toEqual([{ id: 1 }])
    expect(store.isLoading).toBe(false)
    // The window tells the kept list as not read, with a retry.
    expect(store.listRead).toMatchObject({ failed: true })
  })
})

describe('a failed edit', () => {
  beforeEach(() => {
    fakes.errors.length = 0
    setActivePinia(createPinia())
  })

  // The edit is quiet in the client: the store tells the failure once, in the user's words.
  it.each([
    ["the cloud's own text", new CloudError('备注过长', { code: 1001, kind: 'refused' }), ['备注过长']],
    ["the client's text for a 502", new CloudError('服务暂时不可用，请稍后重试', { status: 502, kind: 'server', detail: 'HTTP 502' }), ['服务暂时不可用，请稍后重试']],
    ["the client's text for a time-out", new CloudError('请求超时，请稍后重试', { kind: 'timeout' }), ['请求超时，请稍后重试']],
    ["not the runtime's words", new Error('timeout of 15000ms exceeded'), ['编辑助理失败']],
    ['nothing more after a lost sign-in the client told', new CloudError('登录过期，请重新登录', { code: 401, told: true }), []],
  ])('%s', async (_name, failure, expected) => {
    const store = useAssistantStore()
    fakes.editAssistantCall.mockRejectedValue(failure)
    await expect(store.editAssistant(3, '新备注', 1)).resolves.toBe(false)
    expect(fakes.errors).toEqual(expected)
    expect(store.isAddLoading).toBe(false)
  })
})

describe('an add that fails', () => {
  beforeEach(() => setActivePinia(createPinia()))

  it.each([
    ['with no answer is not known: the dialog hears of it', new CloudError('请求超时，请稍后重试', { kind: 'timeout' }), 1],
    ['with the cloud\'s fault (502) is not known either', new CloudError('服务暂时不可用，请稍后重试', { status: 502, told: true, kind: 'server' }), 1],
    ['with a refusal the cloud answered is a failure', new CloudError('此用户已添加', { code: 500, status: 200, told: true, kind: 'refused' }), 0],
  ])('%s', async (_name, failure, heard) => {
    const store = useAssistantStore()
    fakes.addAssistantCall.mockRejectedValueOnce(failure)
    const notKnown = vi.fn()
    expect(await store.addAssistant('123456', '', 0, notKnown)).toBe(false)
    expect(notKnown).toHaveBeenCalledTimes(heard)
    expect(store.isAddLoading).toBe(false)
  })
})
