import { afterEach, describe, expect, it } from 'vitest'
import { windowTaken } from './index'

const settled = async (promise: Promise<void>) => {
  let done = false
  void promise.then(() => (done = true))
  for (let i = 0; i < 5; i++) await Promise.resolve()
  return done
}

describe('a page in a spare view', () => {
  afterEach(() => {
    delete window.__velko_spare
    delete window.__velko_take_window
  })

  it('starts at once in an ordinary window', async () => {
    expect(await settled(windowTaken())).toBe(true)
  })

  it('waits until the host hands it a window, then starts once', async () => {
    window.__velko_spare = true
    const taken = windowTaken()
    expect(await settled(taken)).toBe(false)
    window.__velko_spare = false
    window.__velko_take_window?.()
    expect(await settled(taken)).toBe(true)
    expect(window.__velko_take_window).toBeUndefined()
  })
})
