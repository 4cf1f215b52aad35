import { describe, expect, it } from 'vitest'
import { newestFirst, newestRecord } from './records'

describe('the record an undo removes', () => {
  it.each([
    ['the latest time wins over list order', [{ id: 5, recordedAt: '2025-06-01 19:30:09' }, { id: 6, recordedAt: '2025-06-01 19:30:01' }], 5],
    ['the higher id breaks a tie', [{ id: 9, recordedAt: '2025-06-01 19:30:00' }, { id: 4, recordedAt: '2025-06-01 19:30:00' }], 9],
    ['snake case keys count', [{ id: 3, recorded_at: '2025-06-02 00:00:00' }, { id: 8, recordedAt: '2025-06-01 23:59:59' }], 3],
    ['bookkeeping and id 0 are skipped', [{ id: 7, recordedAt: '2025-06-03 00:00:00', undoId: 2 }, { id: 6, undo_of: 1, recordedAt: '2025-06-03 00:00:00' }, { id: 0, recordedAt: '2025-06-04 00:00:00' }, { id: 2, recordedAt: '2025-06-01 00:00:00' }], 2],
    ['nothing left', [{ id: 7, undoOf: 3 }, 'x', null], null],
  ])('%s', (_name, list, id) => {
    expect(newestRecord(list)?.id ?? null).toBe(id)
  })

  it('a filter picks the newest of one team', () => {
    const list = [
      { id: 1, entityType: 'team', entityId: 7, recordedAt: '2025-06-01 10:00:00' },
      { id: 2, entity_type: 'team', entity_id: '8', recordedAt: '2025-06-01 11:00:00' },
      { id: 3, entityType: 'player', entityId: 7, recordedAt: '2025-06-01 12:00:00' },
    ]
    expect(newestRecord(list, (r) => r.entityType === 'team' && r.entityId === 7)?.id).toBe(1)
    expect(newestFirst(list).map((r) => r.id)).toEqual([3, 2, 1])
  })
})
