import { describe, expect, it } from 'vitest'
import { createPressQueue, type PressedEntity, type PressQueue } from './press-queue'

// A screen showing a match and a period; every press files what it ran, and the cloud answers each run
// when the test says so, as a slow cloud would.
function harness() {
  const screen = { matchId: 5, period: 'Q-1' }
  const closed = new Set<number>()
  const refusals: number[] = []
  const ran: string[] = []
  const answers: ((ok: boolean) => void)[] = []
  const held: boolean[] = []
  const queue = createPressQueue({
    onHeld: (now) => held.push(now),
    current: () => ({ ...screen }),
    admits: (matchId) => {
      if (!closed.has(matchId)) return true
      refusals.push(matchId)
      return false
    },
  })
  const work = (name: string) => (pressed: { matchId: number; period: string }) => {
    ran.push(`${name}@${pressed.matchId}/${pressed.period}`)
    return new Promise<boolean>((resolve) => answers.push(resolve))
  }
  // Answers every run so far and the ones they let start, in order, until the queue is idle. With a match
  // given, the screen moves to it while the first run waits for its answer.
  async function answerAll(results: boolean[] = [], moveTo?: number) {
    for (let turn = 0; turn < 50; turn++) {
      await new Promise((resolve) => setTimeout(resolve, 0))
      const next = answers.shift()
      if (!next) return
      if (moveTo !== undefined && turn === 0) screen.matchId = moveTo
      next(results.shift() ?? true)
    }
  }
  return { screen, closed, refusals, ran, held, answers, queue, work, answerAll }
}

type Harness = ReturnType<typeof harness>
const team = (entityId: number): PressedEntity => ({ entityType: 'team', entityId })
const anyRecord = () => true
const teamOf = (id: number) => (entity: PressedEntity) => entity.entityType === 'team' && entity.entityId === id

// How the cloud answers the runs (true when not given), and the match the screen moves to meanwhile.
type Answers = { results?: boolean[]; moveTo?: number }
// [case, the presses, the answers, what ran with the match and period it was given, each press's result]
type Row = [string, (h: Harness, q: PressQueue) => Promise<boolean>[], Answers, string[], boolean[]]

describe('the press queue', () => {
  it.each([
    [
      'a record waits its turn and is filed under the period it was pressed in',
      (h: Harness, q: PressQueue) => {
        const presses = [q.record(team(7), h.work('+3'))]
        h.screen.period = 'Q-2'
        presses.push(q.change(h.work('next')))
        return presses
      },
      {},
      ['+3@5/Q-1', 'next@5/Q-2'],
      [true, true],
    ],
    [
      'two undos: the match changes before the first is answered, the second does nothing',
      (h: Harness, q: PressQueue) => [q.undo(anyRecord, h.work('undo')), q.undo(anyRecord, h.work('undo'))],
      { moveTo: 6 },
      ['undo@5/Q-1'],
      [true, false],
    ],
    [
      'a period change then an undo: the match changes meanwhile, the undo does nothing',
      (h: Harness, q: PressQueue) => [q.change(h.work('next')), q.undo(teamOf(7), h.work('undo'))],
      { moveTo: 6 },
      ['next@5/Q-1'],
      [true, false],
    ],
    [
      'an undo behind a record that fails comes to nothing with it',
      (h: Harness, q: PressQueue) => [q.record(team(7), h.work('+3')), q.undo(anyRecord, h.work('undo'))],
      { results: [false] },
      ['+3@5/Q-1'],
      [false, false],
    ],
    [
      "a side's undo does not claim the other side's record, and runs",
      (h: Harness, q: PressQueue) => [q.record(team(7), h.work('+3')), q.undo(teamOf(8), h.work('undo'))],
      { results: [false] },
      ['+3@5/Q-1', 'undo@5/Q-1'],
      [false, true],
    ],
    [
      "an undo pressed on another match does not claim the first match's record",
      (h: Harness, q: PressQueue) => {
        const first = q.record(team(7), h.work('+3'))
        h.screen.matchId = 6
        return [first, q.undo(anyRecord, h.work('undo'))]
      },
      {},
      ['undo@6/Q-1'],
      [false, true],
    ],
    [
      'two records then two undos: the first undo pairs with the newer record, and comes to nothing when that fails',
      (h: Harness, q: PressQueue) => [
        q.record(team(7), h.work('+3')),
        q.record(team(7), h.work('+2')),
        q.undo(anyRecord, h.work('undo')),
        q.undo(anyRecord, h.work('undo')),
      ],
      { results: [true, false, true] },
      ['+3@5/Q-1', '+2@5/Q-1', 'undo@5/Q-1'],
      [true, false, false, true],
    ],
  ] as Row[])('%s', async (_name, press, answers, ran, outcomes) => {
    const h = harness()
    const presses = press(h, h.queue)
    await h.answerAll(answers.results, answers.moveTo)
    expect(await Promise.all(presses)).toEqual(outcomes)
    expect(h.ran).toEqual(ran)
  })

  it.each([
    ['at the press: nothing runs', true, []],
    ['while it waits its turn: it does not run', false, ['+3@5/Q-1']],
  ])('a match that takes no more presses refuses them %s, telling it once', async (_name, closedFirst, ran) => {
    const h = harness()
    if (closedFirst) h.closed.add(5)
    const record = h.queue.record(team(7), h.work('+3'))
    const next = h.queue.change(h.work('next'))
    // The record is on its way when the match ends.
    await new Promise((resolve) => setTimeout(resolve, 0))
    h.closed.add(5)
    await h.answerAll()
    expect(await Promise.all([record, next])).toEqual([!closedFirst, false])
    expect(h.refusals).toEqual(closedFirst ? [5, 5] : [5])
    expect(h.ran).toEqual(ran)
  })

  it('when its account signs out, every waiting press starts at once with what it was pressed in, an undo still after its own press', async () => {
    const h = harness()
    const presses = [h.queue.record(team(7), h.work('+1'))]
    h.screen.period = 'Q-2'
    presses.push(h.queue.record(team(7), h.work('+2')), h.queue.undo(teamOf(7), h.work('undo')), h.queue.record(team(8), h.work('+3')))
    await new Promise((resolve) => setTimeout(resolve, 0))
    // The first press is on its way behind a slow cloud; the others wait behind it.
    expect(h.ran).toEqual(['+1@5/Q-1'])
    h.queue.sendAll()
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(h.ran).toEqual(['+1@5/Q-1', '+2@5/Q-2', '+3@5/Q-2'])
    // Answers come back in any order; the undo meant for +2 runs once +2 has been filed.
    h.answers.splice(1, 1)[0](true)
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(h.ran).toEqual(['+1@5/Q-1', '+2@5/Q-2', '+3@5/Q-2', 'undo@5/Q-2'])
    await h.answerAll()
    expect(await Promise.all(presses)).toEqual([true, true, true, true])
    expect(h.held).toEqual([true, false])
  })

  it("after its account left, the next account's presses run at once though the last one's never end", async () => {
    const h = harness()
    const stuck = [h.queue.record(team(7), h.work('+1')), h.queue.change(h.work('next'))]
    await new Promise((resolve) => setTimeout(resolve, 0))
    h.queue.clear()
    expect(h.held).toEqual([true, false])
    h.answers.length = 0
    const next = h.queue.record(team(8), h.work('+2'))
    await h.answerAll()
    expect(await next).toBe(true)
    expect(h.ran).toEqual(['+1@5/Q-1', '+2@5/Q-1'])
    expect(h.held).toEqual([true, false, true, false])
    void stuck
  })
})
