import { afterEach, describe, expect, it } from 'vitest'
import { isWindowResting, onWindowRestingChange, restingAttribute } from './window-resting'

// Resolves with the next state the watcher reports.
function nextChange(): { next: Promise<boolean>; stop: () => void } {
  let stop = () => undefined as void
  const next = new Promise<boolean>((resolve) => {
    stop = onWindowRestingChange(resolve)
  })
  return { next, stop }
}

describe('window resting', () => {
  afterEach(() => document.documentElement.removeAttribute(restingAttribute))

  it('follows the host mark on the document element both ways', async () => {
    expect(isWindowResting()).toBe(false)
    const parked = nextChange()
    document.documentElement.setAttribute(restingAttribute, '')
    expect(await parked.next).toBe(true)
    parked.stop()
    expect(isWindowResting()).toBe(true)

    const shown = nextChange()
    document.documentElement.removeAttribute(restingAttribute)
    expect(await shown.next).toBe(false)
    shown.stop()
  })

  it('reports changes only, and nothing after it stops watching', async () => {
    const seen: boolean[] = []
    const stop = onWindowRestingChange((resting) => seen.push(resting))
    // Another attribute, and the same state set twice, are no change.
    document.documentElement.setAttribute('lang', 'en')
    const first = nextChange()
    document.documentElement.setAttribute(restingAttribute, '')
    document.documentElement.setAttribute(restingAttribute, 'again')
    await first.next
    first.stop()
    stop()
    document.documentElement.removeAttribute(restingAttribute)
    const last = nextChange()
    document.documentElement.setAttribute(restingAttribute, '')
    await last.next
    last.stop()
    expect(seen).toEqual([true])
  })
})
