import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { installFakeBridge, removeFakeBridge } from '@/bridge/fake'
import { accountLeft } from '@/cloud/account-boundary'
import { toldByClient } from '@/cloud/api'
import { liveDependencies } from './wiring'

vi.mock('@/shell/router', () => ({ router: { push: vi.fn(async () => undefined) } }))
vi.mock('tdesign-vue-next', () => ({ DialogPlugin: {}, MessagePlugin: {} }))
vi.mock('tdesign-vue-next/es/message/plugin', () => ({ MessagePlugin: {} }))

// The host's HTTP client, holding every reply until the test hands it out.
function heldHttp() {
  const replies: Array<() => void> = []
  installFakeBridge({
    'http.fetch': () =>
      new Promise((resolve) =>
        replies.push(() => resolve({ status: 200, url: '', headers: [['content-type', 'application/json']], body: btoa('{"code":0,"data":{}}') })),
      ),
  })
  return replies
}

const tasks = (count: number) => new Array(count).fill(0).reduce((chain: Promise<void>) => chain.then(() => new Promise((resolve) => setTimeout(resolve, 0))), Promise.resolve())

describe("the director's cloud calls", () => {
  beforeEach(() => setActivePinia(createPinia()))
  afterEach(removeFakeBridge)

  // Its start and its sign-out work wait on every call they make: one whose account left must still end.
  it.each([
    ['a read', (rest: ReturnType<typeof liveDependencies>['rest']) => rest.get('/user/live/init')],
    ['a write', (rest: ReturnType<typeof liveDependencies>['rest']) => rest.post('/user/creator/liverelease', {})],
    ['a removal', (rest: ReturnType<typeof liveDependencies>['rest']) => rest.delete('/user/live/scene/3')],
  ])('%s begun before the account left ends, quietly, when its reply comes', async (_name, call) => {
    const replies = heldHttp()
    let outcome = 'never settled'
    void call(liveDependencies().rest).then(
      () => (outcome = 'answered'),
      (error: unknown) => (outcome = toldByClient(error) ? 'failed, told' : 'failed, untold'),
    )
    await tasks(2)
    expect(replies).toHaveLength(1)
    accountLeft()
    replies[0]()
    await tasks(5)
    expect(outcome).toBe('failed, told')
  })
})
