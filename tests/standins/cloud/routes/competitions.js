// Events, their teams and team members, matches with their sides, records, period, colours and sync:
// what the competitions manager, the statistics window and the live director call.
'use strict'

const { CloudError } = require('../envelope')
const { persistAreas } = require('../persist')

function area(state) {
  if (!state.matches) throw new CloudError(500, 'no match data seeded')
  return state.matches
}

function nextId(data, kind) {
  const id = data.nextIds[kind]
  data.nextIds[kind] = id + 1
  return id
}

// Path and query ids are positive integers; anything else is the caller's fault.
function idOf(value, what) {
  const id = Number(value)
  if (!Number.isInteger(id) || id <= 0) throw new CloudError(400, `${what}无效`)
  return id
}

function page(list, query) {
  const size = Math.max(1, Math.min(200, Number(query.size) || 20))
  const number = Math.max(1, Number(query.page) || 1)
  return { list: list.slice((number - 1) * size, number * size), total: list.length, page: number, size }
}

function text(value, fallback = '') {
  return typeof value === 'string' ? value : fallback
}

function findOr404(list, id, what) {
  const found = list.find((item) => item.id === id)
  if (!found) throw new CloudError(404, `${what}不存在`)
  return found
}

function sportOf(data, sportId) {
  const sport = data.sports.find((s) => s.id === sportId)
  return sport || null
}

function eventReply(data, event) {
  const sport = sportOf(data, event.sportId)
  return { ...event, sportName: sport ? sport.name : '' }
}

const periods = ['R-0', 'Q-1', 'Q-2', 'Q-3', 'Q-4', 'OT-1', 'OT-2']
const eventTypes = [
  { key: 'point1', name: '罚球', value: 1 },
  { key: 'point2', name: '两分', value: 2 },
  { key: 'point3', name: '三分', value: 3 },
  { key: 'foul', name: '犯规', value: 1 },
]

function sportSchema(data, match) {
  const event = data.events.find((e) => e.id === match.eventId)
  const sport = event ? sportOf(data, event.sportId) : null
  return {
    sport_key: sport ? sport.sport_key : '',
    sport_name: sport ? sport.name : '',
    has_stat_schema: !!sport && sport.sport_key === 'basketball',
    event_types: eventTypes,
    periods,
  }
}

function matchReply(data, match) {
  const participants = data.links
    .filter((link) => link.matchId === match.id)
    .map((link) => {
      const team = data.teams.find((t) => t.id === link.participantId)
      return {
        id: link.id,
        side: link.side,
        participantId: link.participantId,
        participantName: team ? team.name : '',
        nameSnapshot: team ? team.name : '',
        avatarSnapshot: team && team.avatar ? team.avatar : '',
        score: link.score || 0,
      }
    })
  const { roomId, ...fields } = match
  return { ...fields, roomId, participants, sport: sportSchema(data, match) }
}

function eventBodyFields(body) {
  const fields = {}
  for (const key of ['name', 'shortName', 'cover', 'intro', 'startTime', 'endTime', 'coOrganizer']) {
    if (body[key] !== undefined) fields[key] = text(body[key])
  }
  if (body.organizer !== undefined) fields.organizerName = text(body.organizer)
  if (body.sportId !== undefined) fields.sportId = Number(body.sportId) || 0
  return fields
}

function requireText(value, message) {
  if (typeof value !== 'string' || value.trim() === '') throw new CloudError(400, message)
  return value.trim()
}

const startTimePattern = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/

module.exports = function register(cloud) {
  const save = persistAreas(cloud, ['matches'])
  const api = cloud.api

  // --- events ---
  api.get('/user/event/list', ({ state, query, user }) => {
    const data = area(state)
    const own = data.events.filter((event) => event.userId === undefined || event.userId === user.id)
    return page(own.slice().sort((a, b) => b.id - a.id).map((event) => eventReply(data, event)), query)
  })
  api.get('/user/event/{id}', ({ state, params }) => {
    const data = area(state)
    return eventReply(data, findOr404(data.events, idOf(params.id, '赛事ID'), '赛事'))
  })
  api.post('/user/event', ({ state, body, user }) => {
    const data = area(state)
    const fields = eventBodyFields(body || {})
    requireText(fields.name, '请输入赛事名称')
    const event = { id: nextId(data, 'event'), userId: user.id, status: 0, cover: '', intro: '', organizerName: '', coOrganizer: '', shortName: '', sportId: 0, startTime: '', endTime: '', ...fields }
    data.events.push(event)
    save()
    return { id: event.id }
  })
  api.put('/user/event', ({ state, body }) => {
    const data = area(state)
    const event = findOr404(data.events, idOf(body && body.id, '赛事ID'), '赛事')
    Object.assign(event, eventBodyFields(body))
    save()
    return null
  })
  api.delete('/user/event/{id}', ({ state, params }) => {
    const data = area(state)
    const id = idOf(params.id, '赛事ID')
    findOr404(data.events, id, '赛事')
    const matchIds = new Set(data.matches.filter((m) => m.eventId === id).map((m) => m.id))
    data.events = data.events.filter((e) => e.id !== id)
    data.matches = data.matches.filter((m) => m.eventId !== id)
    data.links = data.links.filter((l) => !matchIds.has(l.matchId))
    data.teams = data.teams.filter((t) => t.eventId !== id)
    save()
    return null
  })

  // --- teams and members ---
  api.get('/user/participant/list', ({ state, query }) => {
    const data = area(state)
    const eventId = idOf(query.eventId, '赛事ID')
    return page(data.teams.filter((t) => t.eventId === eventId).map((t) => ({ ...t, type: 'team' })), query)
  })
  api.post('/user/participant', ({ state, body }) => {
    const data = area(state)
    const eventId = idOf(body && body.eventId, '赛事ID')
    findOr404(data.events, eventId, '赛事')
    const team = { id: nextId(data, 'team'), eventId, name: requireText(body.name, '请输入球队名称'), shortName: text(body.shortName), avatar: body.avatar || null }
    data.teams.push(team)
    save()
    return { id: team.id }
  })
  api.put('/user/participant', ({ state, body }) => {
    const data = area(state)
    const team = findOr404(data.teams, idOf(body && body.id, '球队ID'), '球队')
    if (body.name !== undefined) team.name = requireText(body.name, '请输入球队名称')
    if (body.shortName !== undefined) team.shortName = text(body.shortName)
    if (body.avatar !== undefined) team.avatar = body.avatar || null
    save()
    return null
  })
  api.delete('/user/participant/{id}', ({ state, params }) => {
    const data = area(state)
    const id = idOf(params.id, '球队ID')
    findOr404(data.teams, id, '球队')
    data.teams = data.teams.filter((t) => t.id !== id)
    data.links = data.links.filter((l) => l.participantId !== id)
    save()
    return null
  })
  api.get('/user/participant/member/list', ({ state, query }) => {
    const data = area(state)
    const teamId = idOf(query.participantId, '球队ID')
    const type = query.memberType || 'athlete'
    return page(data.members.filter((m) => m.participantId === teamId && m.memberType === type), query)
  })
  api.post('/user/participant/member', ({ state, body }) => {
    const data = area(state)
    const teamId = idOf(body && body.participantId, '球队ID')
    findOr404(data.teams, teamId, '球队')
    const member = { id: nextId(data, 'member'), participantId: teamId, memberType: text(body.memberType, 'athlete'), name: requireText(body.name, '请输入姓名'), number: text(body.number), position: text(body.position), userId: 0, idCard: '', status: Number(body.status) || 1 }
    data.members.push(member)
    save()
    return { id: member.id }
  })
  api.put('/user/participant/member', ({ state, body }) => {
    const data = area(state)
    const member = findOr404(data.members, idOf(body && body.id, '成员ID'), '成员')
    for (const key of ['name', 'number', 'position', 'idCard']) if (body[key] !== undefined) member[key] = text(body[key])
    for (const key of ['userId', 'status']) if (body[key] !== undefined) member[key] = Number(body[key]) || 0
    save()
    return null
  })

  // --- matches ---
  api.get('/user/match/list', ({ state, query }) => {
    const data = area(state)
    const eventId = idOf(query.eventId, '赛事ID')
    const list = data.matches.filter((m) => m.eventId === eventId).sort((a, b) => String(a.startTime).localeCompare(String(b.startTime)))
    return page(list.map((m) => matchReply(data, m)), query)
  })
  api.get('/user/match/stat', ({ state, query }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(query.matchId, '赛程ID'), '赛程')
    const live = data.records.filter((r) => r.matchId === match.id && !r.undoId && !r.undoOf)
    const totals = {}
    for (const record of live) {
      const key = `${record.entityType}:${record.entityId}`
      totals[key] = totals[key] || { entityType: record.entityType, entityId: record.entityId, stats: {} }
      totals[key].stats[record.statType] = (totals[key].stats[record.statType] || 0) + (Number(record.value) || 0)
    }
    return { matchId: match.id, currentPeriod: match.currentPeriod, totals: Object.values(totals) }
  })
  api.get('/user/match/record/list', ({ state, query }) => {
    const data = area(state)
    const matchId = idOf(query.matchId, '赛程ID')
    return { list: data.records.filter((r) => r.matchId === matchId) }
  })
  api.get('/user/match/{id}', ({ state, params }) => {
    const data = area(state)
    return matchReply(data, findOr404(data.matches, idOf(params.id, '赛程ID'), '赛程'))
  })
  api.post('/user/match', ({ state, body }) => {
    const data = area(state)
    const eventId = idOf(body && body.eventId, '赛事ID')
    findOr404(data.events, eventId, '赛事')
    if (!startTimePattern.test(text(body.startTime))) throw new CloudError(400, '比赛时间格式错误')
    const match = { id: nextId(data, 'match'), eventId, startTime: body.startTime, currentPeriod: 'R-0', stage: text(body.stage), place: text(body.place), status: 0, teamColor: '', roomId: 0 }
    data.matches.push(match)
    save()
    return { id: match.id }
  })
  api.put('/user/match', ({ state, body }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(body && body.id, '赛程ID'), '赛程')
    if (body.startTime !== undefined) {
      if (!startTimePattern.test(text(body.startTime))) throw new CloudError(400, '比赛时间格式错误')
      match.startTime = body.startTime
    }
    if (body.stage !== undefined) match.stage = text(body.stage)
    if (body.place !== undefined) match.place = text(body.place)
    save()
    return null
  })
  api.put('/user/match/status', ({ state, body }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(body && body.id, '赛程ID'), '赛程')
    const status = Number(body.status)
    if (![0, 1, 2, 3].includes(status)) throw new CloudError(400, '状态无效')
    match.status = status
    save()
    return null
  })
  api.post('/user/match/participant', ({ state, body }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(body && body.matchId, '赛程ID'), '赛程')
    const teamId = idOf(body.participantId, '球队ID')
    findOr404(data.teams, teamId, '球队')
    if (body.side !== 'home' && body.side !== 'guest') throw new CloudError(400, '主客方无效')
    if (match.status > 0) throw new CloudError(400, '已开始的比赛不能修改参赛队')
    if (data.links.some((l) => l.matchId === match.id && l.side === body.side)) throw new CloudError(400, '该方已有参赛队')
    const link = { id: nextId(data, 'link'), matchId: match.id, side: body.side, participantId: teamId, score: 0 }
    data.links.push(link)
    save()
    return { id: link.id }
  })
  api.put('/user/match/participant', ({ state, body }) => {
    const data = area(state)
    const link = findOr404(data.links, idOf(body && body.id, '参赛ID'), '参赛记录')
    const match = findOr404(data.matches, link.matchId, '赛程')
    if (match.status > 0) throw new CloudError(400, '已开始的比赛不能修改参赛队')
    const teamId = idOf(body.participantId, '球队ID')
    findOr404(data.teams, teamId, '球队')
    link.participantId = teamId
    save()
    return null
  })
  api.put('/user/match/{id}/sync', ({ state, params, body }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(params.id, '赛程ID'), '赛程')
    match.roomId = Number(body && body.roomId) || 0
    data.syncedMatchId = match.id
    save()
    return null
  })
  api.put('/user/match/{id}/color', ({ state, params, body }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(params.id, '赛程ID'), '赛程')
    if (!body || !body.teamColor || typeof body.teamColor !== 'object') throw new CloudError(400, '缺少球队颜色数据')
    match.teamColor = JSON.stringify(body.teamColor)
    save()
    return null
  })
  api.put('/user/match/{id}/stage', ({ state, params, body }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(params.id, '赛程ID'), '赛程')
    match.currentPeriod = requireText(body && body.stage, '缺少节次数据')
    if (match.status === 0 && match.currentPeriod !== 'R-0') match.status = 1
    save()
    return null
  })
  api.post('/user/match/record', ({ state, body }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(body && body.matchId, '赛程ID'), '赛程')
    const record = {
      id: nextId(data, 'record'),
      matchId: match.id,
      entityType: body.entityType === 'player' ? 'player' : 'team',
      entityId: Number(body.entityId) || 0,
      statType: text(body.statType),
      value: Number(body.value) || 0,
      period: text(body.period, match.currentPeriod),
      recordedAt: new Date().toISOString().slice(0, 19).replace('T', ' '),
      undoId: 0,
      undoOf: 0,
    }
    data.records.push(record)
    const teamId = record.entityType === 'team' ? record.entityId : (data.members.find((m) => m.id === record.entityId) || {}).participantId
    const link = data.links.find((l) => l.matchId === match.id && l.participantId === teamId)
    if (link && /^point/.test(record.statType)) link.score = (link.score || 0) + record.value
    save()
    return { id: record.id }
  })
  api.delete('/user/match/record/{id}', ({ state, params }) => {
    const data = area(state)
    const id = idOf(params.id, '事件流水ID')
    const record = findOr404(data.records, id, '事件流水')
    const link = data.links.find((l) => l.matchId === record.matchId && l.participantId === record.entityId)
    if (link && /^point/.test(record.statType)) link.score = Math.max(0, (link.score || 0) - record.value)
    data.records = data.records.filter((r) => r.id !== id)
    save()
    return null
  })
  api.post('/user/match/player/status', ({ state, body }) => {
    const data = area(state)
    const matchId = idOf(body && body.matchId, '赛程ID')
    const memberId = idOf(body.memberId, '成员ID')
    let player = data.players.find((p) => p.matchId === matchId && p.memberId === memberId)
    if (!player) data.players.push((player = { matchId, memberId, isPresent: false, isStarter: false, onCourt: false }))
    for (const flag of ['isPresent', 'isStarter', 'onCourt']) if (body[flag] !== undefined) player[flag] = !!body[flag]
    save()
    return player
  })
  api.post('/user/match/player/substitute', ({ state, body }) => {
    const data = area(state)
    const matchId = idOf(body && body.matchId, '赛程ID')
    const outId = idOf(body.outMemberId, '成员ID')
    const inId = idOf(body.inMemberId, '成员ID')
    for (const [memberId, onCourt] of [[outId, false], [inId, true]]) {
      let player = data.players.find((p) => p.matchId === matchId && p.memberId === memberId)
      if (!player) data.players.push((player = { matchId, memberId, isPresent: true, isStarter: false, onCourt }))
      player.onCourt = onCourt
    }
    save()
    return null
  })
}
