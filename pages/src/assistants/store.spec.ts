import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const fakes = vi.hoisted(() => ({ errors: [] as string[], loadAssistants: vi.fn() }))
vi.mock('@/shell/toast', () => ({ toast: { error: (text: string) => fakes.errors.push(text), success: () => undefined } }))
vi.mock('./api', () => ({
  loadAssistants: fakes.loadAssistants,
  addAssistantCall: vi.fn(),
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
    // The window tells the kept list as not read, with a retry.
    expect(store.listRead).toMatchObject({ failed: true })
  })
})
