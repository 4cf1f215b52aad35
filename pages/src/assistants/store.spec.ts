import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const fakes = vi.hoisted(() => ({ errors: [] as string[], loadAssistants: vi.fn(), addAssistantCall: vi.fn() }))
vi.mock('@/shell/toast', () => ({ toast: { error: (text: string) => fakes.errors.push(text), success: () => undefined } }))
vi.mock('./api', () => ({
  loadAssistants: fakes.loadAssistants,
  addAssistantCall: fakes.addAssistantCall,
  editAssistantCall: vi.fn(),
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
  })
})

describe('an add that fails', () => {
  beforeEach(() => setActivePinia(createPinia()))

  it.each([
    ['with no answer is not known: the dialog hears of it', new CloudError('timeout of 15000ms exceeded'), 1],
    ['with the cloud\'s fault (502) is not known either', new CloudError('HTTP 502', { status: 502, told: true }), 1],
    ['with a refusal the cloud answered is a failure', new CloudError('此用户已添加', { code: 500, status: 200, told: true }), 0],
  ])('%s', async (_name, failure, heard) => {
    const store = useAssistantStore()
    fakes.addAssistantCall.mockRejectedValueOnce(failure)
    const notKnown = vi.fn()
    expect(await store.addAssistant('123456', '', 0, notKnown)).toBe(false)
    expect(notKnown).toHaveBeenCalledTimes(heard)
    expect(store.isAddLoading).toBe(false)
  })
})
