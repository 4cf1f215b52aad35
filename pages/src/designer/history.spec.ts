import { describe, expect, it } from 'vitest'
import { BURST_MS, DesignHistory, HISTORY_LIMIT } from './history'

function world() {
  let clock = 1000
  const history = new DesignHistory<string>(() => clock)
  let nodes = ['a']
  const state = () => ({ nodes: nodes.slice(), selection: [[0]] })
  return {
    history,
    state,
    set: (next: string[]) => (nodes = next),
    advance: (ms: number) => (clock += ms),
  }
}

describe('the design history', () => {
  it('keeps at most 50 snapshots, dropping the oldest', () => {
    const { history } = world()
    for (let i = 0; i <= HISTORY_LIMIT; i++) history.record({ nodes: [String(i)], selection: [] }, '添加Rect')
    expect(history.undoStack).toHaveLength(HISTORY_LIMIT)
    expect(history.undoStack[0].nodes).toEqual(['1'])
  })

  it('undoes to the state before the change and redoes back, until a new change clears redo', () => {
    const w = world()
    w.history.record(w.state(), '添加Text')
    w.set(['a', 'b'])
    const back = w.history.undo(w.state())
    expect(back?.nodes).toEqual(['a'])
    expect(w.history.redo({ nodes: ['a'], selection: [] })?.nodes).toEqual(['a', 'b'])
    w.history.undo(w.state())
    w.history.record(w.state(), '编辑')
    expect(w.history.canRedo).toBe(false)
    expect(w.history.undo(w.state())).not.toBeNull()
    expect(w.history.redo(w.state())).not.toBeNull()
  })

  it('merges a burst of edits into one entry and starts a new one 300 ms after the last', () => {
    const w = world()
    const took: number[] = []
    for (let i = 0; i < 5; i++) {
      if (w.history.recordEdit(w.state)) took.push(i)
      w.advance(BURST_MS - 10)
    }
    w.advance(BURST_MS + 1)
    if (w.history.recordEdit(w.state)) took.push(99)
    expect(took).toEqual([0, 99])
    expect(w.history.undoStack.map((s) => s.label)).toEqual(['编辑', '编辑'])
  })

  // An edit right after an undo or redo is a new change, never part of the burst before it: it records the
  // state it starts from and so clears the redo that no longer follows from it.
  it.each([
    ['an edit', (w: ReturnType<typeof world>) => w.history.recordEdit(w.state)],
    ['a transform', (w: ReturnType<typeof world>) => w.history.recordTransform(w.state)],
  ])('%s within 300 ms of an undo or redo starts a new entry', (_, change) => {
    for (const step of ['undo', 'redo'] as const) {
      const w = world()
      change(w)
      w.set(['a', 'b'])
      w.history.record(w.state(), '添加Rect')
      w.set(['a', 'b', 'c'])
      w.history.undo(w.state())
      if (step === 'redo') w.history.redo(w.state())
      w.advance(BURST_MS / 3)
      const depth = w.history.undoStack.length
      expect(change(w), step).toBe(true)
      expect(w.history.undoStack, step).toHaveLength(depth + 1)
      expect(w.history.canRedo, step).toBe(false)
    }
  })

  it('records one transform per selection', () => {
    const w = world()
    expect(w.history.recordTransform(w.state)).toBe(true)
    expect(w.history.recordTransform(w.state)).toBe(false)
    w.history.selectionChanged()
    expect(w.history.recordTransform(w.state)).toBe(true)
    expect(w.history.undoStack.map((s) => s.label)).toEqual(['变换元素', '变换元素'])
  })

  it.each([
    ['while a snapshot is applied', 'applying'],
    ['while a data preview runs', 'paused'],
  ] as const)('records nothing %s', (_, flag) => {
    const w = world()
    w.history.record(w.state(), '添加Rect')
    w.history[flag] = true
    expect(w.history.record(w.state(), '删除元素')).toBe(false)
    expect(w.history.recordEdit(w.state)).toBe(false)
    expect(w.history.recordTransform(w.state)).toBe(false)
    expect(w.history.undoStack).toHaveLength(1)
    if (flag === 'paused') expect(w.history.undo(w.state())).toBeNull()
  })

  it('shares the snapshot objects it was given', () => {
    const w = world()
    const nodes = [{ url: 'data:image/png;base64,AAAA' }]
    const history = new DesignHistory<{ url: string }>()
    history.record({ nodes, selection: [] }, '添加图片')
    expect(history.undoStack[0].nodes[0]).toBe(nodes[0])
    void w
  })
})
