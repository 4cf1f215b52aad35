import { describe, expect, it } from 'vitest'
import type { LiveRest } from './deps'
import { createMaterialSaves } from './material-saves'
import type { SceneMaterial } from './types'

// A cloud that holds every save until the test answers it, and records the token each one left with.
function slowCloud(account: { id: number | undefined }) {
  const sent: Array<{ x: unknown; for: number | undefined }> = []
  const answers: Array<() => void> = []
  const rest = {
    put: (_path: string, body: unknown) => {
      sent.push({ x: (JSON.parse(String((body as { content: string }).content)) as { x: unknown }).x, for: account.id })
      return new Promise<unknown>((resolve) => answers.push(() => resolve(null)))
    },
  } as unknown as LiveRest
  return { rest, sent, answers }
}

const material = (x: number) => ({ id: 7, scene_id: 1, name: 'm', type: 'diy', content: JSON.stringify({ tag: 'Rect', x }), status: 1, is_lock: 0, z_index: 1 }) as unknown as SceneMaterial
const aTask = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('saves of one material', () => {
  it.each([
    ['the same account', 9, [1, 2, 3]],
    ['signed out', undefined, [1]],
    ['another account', 10, [1]],
  ])('waiting behind a slow save go out, in order, only for the account that made them: %s when the first is answered', async (_name, after, xs) => {
    const account: { id: number | undefined } = { id: 9 }
    const { rest, sent, answers } = slowCloud(account)
    const saves = createMaterialSaves(rest, () => account.id)
    const done = [1, 2, 3].map((x) => saves.save(material(x)).then(() => 'saved', () => 'not sent'))
    await aTask()
    account.id = after
    for (let i = 0; i < 3; i++) {
      answers.shift()?.()
      await aTask()
    }
    expect(sent.map((s) => s.x)).toEqual(xs)
    expect(sent.every((s) => s.for === 9 || after === 9)).toBe(true)
    expect(await Promise.all(done)).toEqual(xs.length === 3 ? ['saved', 'saved', 'saved'] : ['saved', 'not sent', 'not sent'])
  })

  it('a sign-out waits for every save made so far to have its turn', async () => {
    const account: { id: number | undefined } = { id: 9 }
    const { rest, answers } = slowCloud(account)
    const saves = createMaterialSaves(rest, () => account.id)
    void saves.save(material(1))
    void saves.save(material(2))
    let drained = false
    void saves.drained().then(() => (drained = true))
    await aTask()
    answers.shift()?.()
    await aTask()
    expect(drained).toBe(false)
    answers.shift()?.()
    await aTask()
    expect(drained).toBe(true)
  })
})
