import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { debounce } from './debounce'
import { cardFromOwnEvent, cardFromPlazaEvent, cardStatusLabel, emptyText, filterCards } from './event-cards'
import { favoriteIdsFromReply, parseFavorites, serializeFavorites } from './favorites'
import { positiveId } from './ids'
import { clampPage, jumpTarget, pageCount, pagerButtons, pageSlice } from './paging'
import { feeYuan, namedToast, plazaPageFromReply, plazaStatus } from './plaza'
import { feeLine } from './plaza-texts'
import { sportLabel } from './sports'

describe('fee line', () => {
  it.each([
    [150, false, '转播费 ¥1.50 · 免申请转播'],
    [0, false, '免费转播 · 免申请转播'],
    [0, true, '免费转播 · 需申请转播'],
    [1005, true, '转播费 ¥10.05 · 需申请转播'],
    [1, false, '转播费 ¥0.01 · 免申请转播'],
    [100000, false, '转播费 ¥1000.00 · 免申请转播'],
    [-5, false, '免费转播 · 免申请转播'],
    [undefined, undefined, '免费转播 · 免申请转播'],
  ])('fee %s fen, apply %s: %s', (fee, needApply, line) => {
    expect(feeLine({ broadcastFee: fee, needApply })).toBe(line)
  })

  it('rounds a fractional fen before formatting', () => {
    expect(feeYuan(149.6)).toBe('1.50')
  })
})

describe('square card texts', () => {
  it.each([
    [{ ended: true, living: true }, 'ended'],
    [{ living: true }, 'living'],
    [{}, 'waiting'],
  ])('%j has status %s', (event, status) => {
    expect(plazaStatus(event)).toBe(status)
  })

  it('names the event in corner brackets', () => {
    expect(namedToast('已收藏', '城市联赛')).toBe('已收藏「城市联赛」')
  })

  it.each([
    [{ list: [{ id: 1 }], total: 30 }, 1, 30],
    [{ list: [{ id: 1 }, { id: 2 }] }, 2, 2],
    [{ list: 'x', total: 'y' }, 0, 0],
    [null, 0, 0],
  ])('reads the page of %j', (reply, length, total) => {
    const page = plazaPageFromReply(reply)
    expect(page.list).toHaveLength(length)
    expect(page.total).toBe(total)
  })
})

describe('favourites in storage', () => {
  it.each([
    ['["3",0,-2,5]', [5]],
    ['[1,2,2,3.5,7]', [1, 2, 7]],
    ['{"a":1}', []],
    ['not json', []],
    ['', []],
    [null, []],
    ['[null,true,4]', [4]],
  ])('%s reads as %j', (text, ids) => {
    expect(Array.from(parseFavorites(text))).toEqual(ids)
  })

  it('round-trips through its stored text', () => {
    expect(Array.from(parseFavorites(serializeFavorites(new Set([4, 9]))))).toEqual([4, 9])
  })

  it('reads the cloud ids with the same rule', () => {
    expect(Array.from(favoriteIdsFromReply({ ids: [1, '2', 0, 3] }))).toEqual([1, 3])
    expect(favoriteIdsFromReply({}).size).toBe(0)
  })
})

describe('ids from replies', () => {
  it.each([
    [5, 5],
    ['12', 12],
    [0, null],
    [-3, null],
    [1.5, null],
    ['../1', null],
    ['3/4', null],
    ['007', null],
    [null, null],
    [Number.MAX_SAFE_INTEGER + 2, null],
  ])('%j gives %j', (value, id) => {
    expect(positiveId(value)).toBe(id)
  })
})

describe('paging', () => {
  it.each([
    [0, 1],
    [8, 1],
    [9, 2],
    [41, 6],
  ])('%i items make %i pages', (total, pages) => {
    expect(pageCount(total)).toBe(pages)
  })

  it.each([
    [1, 1, [1]],
    [1, 3, [1, 2, 3]],
    [1, 10, [1, 2, 3, 4, 5]],
    [2, 10, [1, 2, 3, 4, 5]],
    [3, 10, [1, 2, 3, 4, 5]],
    [4, 10, [2, 3, 4, 5, 6]],
    [9, 10, [6, 7, 8, 9, 10]],
    [10, 10, [6, 7, 8, 9, 10]],
    [12, 10, [6, 7, 8, 9, 10]],
    [0, 0, [1]],
  ])('page %i of %i shows buttons %j', (current, last, buttons) => {
    expect(pagerButtons(current, last)).toEqual(buttons)
  })

  it('slices 8 cards a page and clamps a page beyond the end', () => {
    const items = Array.from({ length: 20 }, (_, index) => index + 1)
    expect(pageSlice(items, 1)).toEqual([1, 2, 3, 4, 5, 6, 7, 8])
    expect(pageSlice(items, 3)).toEqual([17, 18, 19, 20])
    expect(pageSlice(items, 9)).toEqual([17, 18, 19, 20])
    expect(clampPage(0, 20)).toBe(1)
  })

  it.each([
    ['3', 1, 5, 3],
    [' 5 ', 1, 5, 5],
    ['6', 2, 5, 2],
    ['0', 2, 5, 2],
    ['2.5', 2, 5, 2],
    ['abc', 4, 5, 4],
  ])('jumping with %j from %i of %i goes to %i', (text, current, last, target) => {
    expect(jumpTarget(text, current, last)).toBe(target)
  })
})

describe('home cards', () => {
  const shanghaiDay = (seconds: number) => {
    const date = new Date(seconds * 1000 + 8 * 3600_000)
    return date.toISOString().slice(0, 10)
  }

  it('maps an own event', () => {
    const card = cardFromOwnEvent({ id: 4, name: '春季联赛', startTime: '2026-03-01 09:00:00', status: 1 })
    expect(card).toMatchObject({ id: 4, name: '春季联赛', short_name: '春季联赛', start_date: '2026-03-01', status: 1, sports: '' })
    expect(card.teams).toEqual([])
  })

  it('maps a square event with the day its square card shows', () => {
    const card = cardFromPlazaEvent(
      { id: 9, eventId: 31, eventName: '决赛', startTime: 1748732400, publisherName: '体育局', ended: true, living: true },
      shanghaiDay,
    )
    expect(card).toMatchObject({ id: 31, name: '决赛', start_date: '2025-06-01', organizer: '体育局', status: 2 })
    expect(cardFromPlazaEvent({ id: 9, living: true }, shanghaiDay)).toMatchObject({ id: 9, start_date: '', status: 1 })
  })

  it.each([
    [0, '未开始'],
    [1, '进行中'],
    [2, '已结束'],
    [7, '未知状态'],
  ])('status %i reads %s', (status, label) => {
    expect(cardStatusLabel(status)).toBe(label)
  })

  it('filters by the trimmed search in either name', () => {
    const cards = [cardFromOwnEvent({ id: 1, name: '城市篮球联赛' }), cardFromOwnEvent({ id: 2, name: '足球杯' })]
    expect(filterCards(cards, ' 篮球 ').map((card) => card.id)).toEqual([1])
    expect(filterCards(cards, '  ')).toHaveLength(2)
  })

  it.each([
    ['created', '', '暂无我创建的赛事'],
    ['broadcast', '', '暂无我转播的赛事'],
    ['favorite', '', '暂无我收藏的赛事'],
    ['favorite', 'x', '未找到匹配的赛事'],
  ] as const)('empty %s with search %j reads %s', (category, search, text) => {
    expect(emptyText(category, search)).toBe(text)
  })

  it.each([
    ['basketball', '篮球'],
    ['table_tennis', '乒乓球'],
    ['curling', 'curling'],
    ['', '未知'],
  ])('sport %s is labelled %s', (key, label) => {
    expect(sportLabel(key)).toBe(label)
  })
})

describe('the search delay', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('five quick keystrokes fire once, 300 ms after the last', () => {
    const action = vi.fn()
    const search = debounce(action, 300)
    for (let key = 0; key < 5; key += 1) {
      search.trigger()
      vi.advanceTimersByTime(100)
    }
    expect(action).not.toHaveBeenCalled()
    vi.advanceTimersByTime(199)
    expect(action).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(action).toHaveBeenCalledTimes(1)
  })

  it('a cancelled delay never fires', () => {
    const action = vi.fn()
    const search = debounce(action, 300)
    search.trigger()
    search.cancel()
    vi.advanceTimersByTime(1000)
    expect(action).not.toHaveBeenCalled()
    expect(search.pending()).toBe(false)
  })
})
