import { describe, expect, it } from 'vitest'
import { eventBody, eventDatesInOrder, linkTeams, matchBarStart, matchBody, toEventView, toMatchRow, type EventForm } from './rows'
import type { CloudMatch } from './types'

// Run with TZ=Asia/Shanghai: local-time mistakes show there and hide in UTC.
const cloudMatch = (extra: Partial<CloudMatch> = {}): CloudMatch => ({
  id: 5,
  eventId: 2,
  startTime: '2025-06-01 19:30:00',
  participants: [
    { id: 11, side: 'home', participantId: 101, participantName: '猛龙', avatarSnapshot: '/a.png' },
    { id: 12, side: 'guest', participantId: 102, nameSnapshot: '飞鹰' },
  ],
  ...extra,
})

describe('toMatchRow', () => {
  it.each([
    ['a full start time', '2025-06-01 19:30:00', { start_date: '2025-06-01', start_hour: '19:30', start_time: Date.UTC(2025, 5, 1, 11, 30) / 1000 }],
    ['just past local midnight', '2025-06-02 00:05:00', { start_date: '2025-06-02', start_hour: '00:05', start_time: Date.UTC(2025, 5, 1, 16, 5) / 1000 }],
    ['a date with no clock part is local midnight', '2025-06-01', { start_date: '2025-06-01', start_hour: '00:00', start_time: Date.UTC(2025, 4, 31, 16) / 1000 }],
    ['a date that does not parse keeps its text', '2025-13-45 xx', { start_date: '2025-13-45', start_hour: '', start_time: undefined }],
    ['no start time', null, { start_date: '', start_hour: '', start_time: undefined }],
  ])('dates: %s', (_name, startTime, expected) => {
    const row = toMatchRow(cloudMatch({ startTime }))
    expect({ start_date: row.start_date, start_hour: row.start_hour, start_time: row.start_time }).toEqual(expected)
  })

  it('reads sides, names and defaults', () => {
    const row = toMatchRow(cloudMatch({ currentPeriod: null, stage: null, status: null }))
    expect(row).toMatchObject({ id: 5, game_id: 2, now_stage: 'Q-1', stage: '', place: '', status: 0, home_team_id: 101, guest_team_id: 102 })
    expect(row.teams).toEqual({ 101: { id: 101, name: '猛龙', avatar: '/a.png' }, 102: { id: 102, name: '飞鹰', avatar: '' } })
    const oneSided = toMatchRow(cloudMatch({ participants: [{ id: 1, side: 'home', participantId: 0 }] }))
    expect(oneSided.home_team_id).toBe(0)
    expect('guest_team_id' in oneSided).toBe(false)
    expect(oneSided.teams).toEqual({})
  })

  it('links the event teams into the matches by numeric id', () => {
    const [linked] = linkTeams([toMatchRow(cloudMatch())], [{ id: 101, name: '新名', short_name: '新', avatar: '/n.png', intro: '' }])
    expect(linked.teams[101]).toEqual({ id: 101, name: '新名', short_name: '新', avatar: '/n.png' })
    expect(linked.teams[102].name).toBe('飞鹰')
  })
})

describe('match bar start', () => {
  it.each([
    ['a parsed start', { start_time: Date.UTC(2025, 5, 1, 11, 30) / 1000, start_date: '2025-06-01', start_hour: '19:30' }, { date: '25/06/01', time: '19:30' }],
    ['unparsed start keeps its date text', { start_date: '2025-13-45', start_hour: '' }, { date: '2025-13-45', time: '-' }],
    ['no start shows dashes, never now', { start_date: '', start_hour: '' }, { date: '-', time: '-' }],
  ])('%s', (_name, row, expected) => {
    expect(matchBarStart(row)).toEqual(expected)
  })
})

describe('request bodies', () => {
  const form: EventForm = {
    name: '城市联赛',
    short_name: '城联',
    avatar: '/cover.png',
    sport_id: 1,
    start_date: '2025-06-01',
    over_date: '2025-06-30',
    intro: '',
    organizers: '主办甲',
    organizer: '承办乙',
  }

  it.each([
    ['dates close the day', {}, { startTime: '2025-06-01 00:00:00', endTime: '2025-06-30 23:59:59' }],
    ['a longer date text is sent as it is', { start_date: '2025-06-01 08:00:00' }, { startTime: '2025-06-01 08:00:00', endTime: '2025-06-30 23:59:59' }],
    ['empty dates are left out', { start_date: '', over_date: '' }, {}],
  ])('event body: %s', (_name, change, expected) => {
    const body = eventBody({ ...form, ...change })
    expect({ startTime: body.startTime, endTime: body.endTime }).toEqual({ startTime: undefined, endTime: undefined, ...expected })
    expect('startTime' in body).toBe('startTime' in expected)
  })

  it('sends the organiser fields under their cloud names', () => {
    expect(eventBody(form)).toEqual({
      sportId: 1,
      name: '城市联赛',
      shortName: '城联',
      cover: '/cover.png',
      intro: '',
      organizer: '主办甲',
      coOrganizer: '承办乙',
      participantType: 'team',
      startTime: '2025-06-01 00:00:00',
      endTime: '2025-06-30 23:59:59',
    })
  })

  it('match start time is date, space, time and seconds', () => {
    expect(matchBody({ start_date: '2025-06-01', start_hour: '19:30', stage: '决赛', place: '体育馆' })).toEqual({ stage: '决赛', place: '体育馆', startTime: '2025-06-01 19:30:00' })
  })

  it.each([
    ['the reply carries both', { shortName: '城联', coOrganizer: '承办乙' }, '城联', '承办乙'],
    ['stored empty stays empty', { shortName: '', coOrganizer: '' }, '', ''],
    ['an older reply without them', {}, '城市联赛', '主办甲'],
    ['null counts as absent', { shortName: null, coOrganizer: null }, '城市联赛', '主办甲'],
  ])('event view keeps the stored short name and co-organiser: %s', (_name, fields, shortName, coOrganizer) => {
    const view = toEventView({ id: 3, name: '城市联赛', organizerName: '主办甲', ...fields })
    expect(view.short_name).toBe(shortName)
    expect(view.organizer).toBe(coOrganizer)
    expect(view.organizers).toBe('主办甲')
  })

  it('event view takes the first ten characters of guarded dates', () => {
    const view = toEventView({ id: 3, name: '联赛', startTime: '2025-06-01 00:00:00', endTime: null, organizerName: '甲' })
    expect(view).toMatchObject({ id: 3, name: '联赛', short_name: '联赛', start_date: '2025-06-01', over_date: '', organizers: '甲', organizer: '甲', sport_id: 0, teams: [], matchs: [] })
  })
})

describe('event date order', () => {
  it.each([
    ['start before end', '2025-06-01', '2025-06-30', true],
    ['the same day', '2025-06-01', '2025-06-01', true],
    ['start after end', '2025-07-01', '2025-06-30', false],
    ['a later clock time on the same day still counts as that day', '2025-06-01 20:00:00', '2025-06-01', true],
    ['across a year', '2024-12-31', '2025-01-01', true],
    ['across a year the wrong way', '2025-01-01', '2024-12-31', false],
    ['no start yet', '', '2025-06-30', true],
    ['no end yet', '2025-06-01', '', true],
    ['neither', '', '', true],
  ])('%s', (_name, start, over, inOrder) => {
    expect(eventDatesInOrder(start, over)).toBe(inOrder)
  })
})
