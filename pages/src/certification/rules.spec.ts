import { describe, expect, it } from 'vitest'
import {
  bestCertification,
  certificationChipStyle,
  certificationDate,
  certificationRank,
  heldFromReply,
  isCertificationValid,
  localTimestamp,
  type HeldCertification,
} from './rules'

const now = new Date(2026, 4, 20, 10, 30, 15)

function held(id: number, code: string, extra: Partial<HeldCertification> = {}): HeldCertification {
  return { id, code, certificationName: code, status: 1, expireTime: '', ...extra }
}

describe('certification validity against local time', () => {
  it.each([
    ['', true],
    [undefined, true],
    ['2026-05-20 10:30:16', true],
    ['2026-05-20 10:30:15', false],
    ['2026-05-20 10:30:14', false],
    ['2027-01-01 00:00:00', true],
    ['2025-12-31 23:59:59', false],
  ])('expiry %s is valid: %s', (expiry, valid) => {
    expect(isCertificationValid(expiry, now)).toBe(valid)
  })

  it('writes the local time with two-digit fields', () => {
    expect(localTimestamp(new Date(2026, 0, 2, 3, 4, 5))).toBe('2026-01-02 03:04:05')
  })
})

describe('best certification', () => {
  it.each([
    ['the higher rank wins', [held(1, 'pro_media'), held(2, 'media')], 1],
    ['the higher id wins a tie', [held(3, 'media'), held(7, 'media'), held(5, 'media')], 7],
    ['an unknown code ranks below media', [held(9, 'mystery'), held(2, 'media')], 2],
    ['only status 1 counts', [held(1, 'large_org', { status: 0 }), held(2, 'media')], 2],
    ['an expired one is skipped', [held(1, 'large_org', { expireTime: '2026-05-20 10:30:15' }), held(2, 'sports_org')], 2],
    ['a future expiry counts', [held(1, 'large_org', { expireTime: '2026-05-20 10:30:16' }), held(2, 'sports_org')], 1],
  ])('%s', (_name, list, id) => {
    expect(bestCertification(list, now)?.id).toBe(id)
  })

  it.each([[[]], [null], [[held(1, 'media', { status: 2 })]]])('gives null for %j', (list) => {
    expect(bestCertification(list, now)).toBeNull()
  })
})

describe('chip style, rank and date', () => {
  it('colours a kind and falls back to the media colour', () => {
    expect(certificationChipStyle('pro_media').background.endsWith(', #7D3DEC')).toBe(true)
    expect(certificationChipStyle('pro_media').boxShadow.startsWith('0 2px 6px #7D3DEC59, inset')).toBe(true)
    expect(certificationChipStyle('whatever').background.endsWith(', #3B6CFF')).toBe(true)
    expect(certificationChipStyle('media').borderColor).toBe('rgba(0, 0, 0, 0.22)')
  })

  it.each([
    ['large_org', 4],
    ['sports_org', 3],
    ['pro_media', 2],
    ['media', 1],
    ['toString', 0],
    ['', 0],
  ])('rank of %s is %i', (code, rank) => {
    expect(certificationRank(code)).toBe(rank)
  })

  it.each([
    ['2026-05-20 10:30:15', '2026-05-20'],
    ['2026-05-20', '2026-05-20'],
    ['', ''],
  ])('date of %s is %s', (text, date) => {
    expect(certificationDate(text)).toBe(date)
  })

  it('reads the held list of a reply and nothing else', () => {
    expect(heldFromReply({ certifications: [held(1, 'media'), null] })).toHaveLength(1)
    // Each field in its own type; an expiry that is not text leaves its item out.
    expect(
      heldFromReply({
        certifications: [
          { id: '3', certificationId: 'x', code: 7, certificationName: ['a'], status: '1', expireTime: null },
          { id: 4, certificationId: 12, code: 'media', certificationName: '自媒体认证', status: 1, expireTime: 20270101 },
          { id: 5, certificationId: 12, code: 'media', certificationName: '自媒体认证', status: 1, expireTime: { at: 1 } },
        ],
      }),
    ).toEqual([{ id: 3, code: '7', certificationName: '', status: 1, expireTime: '' }])
    expect(heldFromReply({ certifications: 'x' })).toEqual([])
    expect(heldFromReply(null)).toEqual([])
  })
})
