// Undo and redo of the designer: snapshots of the state before each change, at most 50, with property
// edits and transforms merged into one entry per burst. The snapshot's nodes are the canvas JSON objects
// themselves, never re-serialised text, so a picture's data URL is shared by every snapshot that holds it.

export const HISTORY_LIMIT = 50
export const BURST_MS = 300

/** A selected element as its path of child indices from the frame: inner ids change with every rebuild. */
export type SelectionPath = number[]

export interface Snapshot<N = unknown> {
  nodes: N[]
  selection: SelectionPath[]
  label: string
  at: number
}

export interface HistoryState<N = unknown> {
  nodes: N[]
  selection: SelectionPath[]
}

export class DesignHistory<N = unknown> {
  undoStack: Snapshot<N>[] = []
  redoStack: Snapshot<N>[] = []
  /** Set while a snapshot is being applied: the canvas changes it makes record nothing. */
  applying = false
  /** Set while a data preview runs: sample values must never reach the history. */
  paused = false
  pendingLabel = '编辑'
  private burstEnd = -Infinity
  private transformRecorded = false

  constructor(private readonly now: () => number = () => Date.now()) {}

  get canUndo(): boolean {
    return this.undoStack.length > 0
  }

  get canRedo(): boolean {
    return this.redoStack.length > 0
  }

  /** Records the state before a change. */
  record(before: HistoryState<N>, label: string): boolean {
    if (this.applying || this.paused) return false
    this.undoStack.push({ nodes: before.nodes, selection: before.selection, label, at: this.now() })
    if (this.undoStack.length > HISTORY_LIMIT) this.undoStack.shift()
    this.redoStack = []
    this.pendingLabel = '编辑'
    return true
  }

  /** A property edit: the first of a burst records; the burst ends BURST_MS after its last edit. */
  recordEdit(capture: () => HistoryState<N>): boolean {
    if (this.applying || this.paused) return false
    const at = this.now()
    const fresh = at > this.burstEnd
    this.burstEnd = at + BURST_MS
    return fresh ? this.record(capture(), '编辑') : false
  }

  /** A move, scale, rotate or skew: one entry for the first after each selection change. */
  recordTransform(capture: () => HistoryState<N>): boolean {
    if (this.transformRecorded || this.applying || this.paused) return false
    this.transformRecorded = true
    return this.record(capture(), '变换元素')
  }

  selectionChanged(): void {
    this.transformRecorded = false
  }

  /** The snapshot to apply, with the current state kept for redo; null when there is nothing to undo. */
  undo(current: HistoryState<N>): Snapshot<N> | null {
    if (this.paused) return null
    const snapshot = this.undoStack.pop()
    if (!snapshot) return null
    this.redoStack.push({ ...current, label: snapshot.label, at: this.now() })
    this.endBursts()
    return snapshot
  }

  redo(current: HistoryState<N>): Snapshot<N> | null {
    if (this.paused) return null
    const snapshot = this.redoStack.pop()
    if (!snapshot) return null
    this.undoStack.push({ ...current, label: snapshot.label, at: this.now() })
    this.endBursts()
    return snapshot
  }

  clear(): void {
    this.undoStack = []
    this.redoStack = []
    this.endBursts()
    this.pendingLabel = '编辑'
  }

  private endBursts(): void {
    this.burstEnd = -Infinity
    this.transformRecorded = false
  }
}
