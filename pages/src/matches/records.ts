// A match's record list as every reader sees it: both key spellings read, numbers made numbers, and the
// undo bookkeeping left out. Which record an undo removes is decided here once, for the statistics
// window's undo buttons and the console's undo shortcut alike.
import { toFiniteNumber } from './ids'

export interface MatchRecord {
  id: number
  matchId: number
  entityType: string
  entityId: number
  statType: string
  value: number
  period: string
  recordedAt: string
}

function read(raw: Record<string, unknown>, camel: string, snake: string): unknown {
  return raw[camel] !== undefined && raw[camel] !== null ? raw[camel] : raw[snake]
}

const num = (value: unknown): number => toFiniteNumber(value) ?? 0
const str = (value: unknown): string =>
  typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : ''

/** An entry whose undo id or undo target is set records an undo, not a statistic. */
export function isUndoBookkeeping(raw: Record<string, unknown>): boolean {
  return num(read(raw, 'undoId', 'undo_id')) !== 0 || num(read(raw, 'undoOf', 'undo_of')) !== 0
}

export function normaliseMatchRecord(raw: Record<string, unknown>): MatchRecord {
  return {
    id: num(raw.id),
    matchId: num(read(raw, 'matchId', 'match_id')),
    entityType: str(read(raw, 'entityType', 'entity_type')),
    entityId: num(read(raw, 'entityId', 'entity_id')),
    statType: str(read(raw, 'statType', 'stat_type')),
    value: num(raw.value),
    period: str(raw.period),
    recordedAt: str(read(raw, 'recordedAt', 'recorded_at')),
  }
}

/** The records that count: normalised, without bookkeeping and without entries lacking an id. */
export function countedRecords(list: readonly unknown[]): MatchRecord[] {
  return list
    .filter((raw): raw is Record<string, unknown> => !!raw && typeof raw === 'object' && !Array.isArray(raw))
    .filter((raw) => !isUndoBookkeeping(raw))
    .map(normaliseMatchRecord)
    .filter((record) => record.id > 0)
}

// "2025-06-01 19:30:05" and "2025-06-01T19:30:05" compare as the same moment; a record without a time
// sorts before every timed one.
function timeKey(recordedAt: string): string {
  return recordedAt.trim().replace('T', ' ')
}

/** -1, 0 or 1: which of two records was made later, by time and then by id (never by list position). */
export function compareRecordAge(a: MatchRecord, b: MatchRecord): number {
  const ta = timeKey(a.recordedAt)
  const tb = timeKey(b.recordedAt)
  if (ta !== tb) return ta < tb ? -1 : 1
  return a.id === b.id ? 0 : a.id < b.id ? -1 : 1
}

/** The newest counted record that the filter accepts, or null. */
export function newestRecord(
  list: readonly unknown[],
  accept: (record: MatchRecord) => boolean = () => true,
): MatchRecord | null {
  let newest: MatchRecord | null = null
  for (const record of countedRecords(list)) {
    if (!accept(record)) continue
    if (!newest || compareRecordAge(record, newest) > 0) newest = record
  }
  return newest
}

/** Counted records, newest first. */
export function newestFirst(list: readonly unknown[]): MatchRecord[] {
  return countedRecords(list).sort((a, b) => compareRecordAge(b, a))
}
