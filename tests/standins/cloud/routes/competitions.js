// Events, their teams and team members, matches with their sides, records, period, colours and sync:
// what the competitions manager, the statistics window and the live director call.
'use strict'

const { CloudError, idOf, seededArea } = require('../envelope')
const { persistAreas } = require('../persist')

const area = (state) => seededArea(state, 'matches', 'match')

function nextId(data, kind) {
  const id = data.nextIds[kind]
  data.nextIds[kind] = id + 1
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

// The basketball schema the statistics window and the console's shortcuts read: recordable statistics
// with their kind, colour category and points; periods in playing order without the warm-up.
const periods = ['Q-1', 'Q-2', 'Q-3', 'Q-4', 'OT-1']
const eventTypes = [
  { key: 'point1', name: '罚球', kind: 'stat', category: 'score', points: 1, extra: false },
  { key: 'point2', name: '两分', kind: 'stat', category: 'score', points: 2, extra: false },
  { key: 'point3', name: '三分', kind: 'stat', category: 'score', points: 3, extra: false },
  { key: 'miss2', name: '两分不中', kind: 'stat', category: 'miss', points: 0, extra: false },
  { key: 'rebound', name: '篮板', kind: 'stat', category: 'other', points: 0, extra: false },
  { key: 'foul', name: '犯规', kind: 'stat', category: 'foul', points: 0, extra: false },
  { key: 'tech_foul', name: '技术犯规', kind: 'stat', category: 'foul', points: 0, extra: false },
  { key: 'timeout', name: '暂停', kind: 'stat', category: 'other', points: 0, extra: true },
]
// A sport without a key scores the legacy way: fixed keys, records in the legacy form.
const legacyPoints = { three_shot_sink: 3, perimeter_shot_sink: 2, free_throw_sink: 1 }

function sportSchema(data, match) {
  const event = data.events.find((e) => e.id === match.eventId)
  const sport = event ? sportOf(data, event.sportId) : null
  const keyed = !!sport && sport.sport_key !== ''
  return {
    sport_key: sport ? sport.sport_key : '',
    sport_name: sport ? sport.name : '',
    has_stat_schema: keyed && sport.sport_key === 'basketball',
    event_types: keyed ? eventTypes : [],
    periods: keyed ? periods : [],
  }
}

function pointsOf(statType) {
  const type = eventTypes.find((t) => t.key === statType)
  return type ? type.points : legacyPoints[statType] || 0
}

const foulKeys = ['foul', 'tech_foul', 'flagrant_foul']

// The statistics reply: per team its score, totals by key, totals by period and key, and its players with
// their match status and figures.
function statReply(data, match) {
  const counted = data.records.filter((r) => r.matchId === match.id && !r.undoId && !r.undoOf)
  const add = (map, key, value) => (map[key] = (map[key] || 0) + value)
  const teams = data.links
    .filter((link) => link.matchId === match.id)
    .map((link) => {
      const teamId = link.participantId
      const memberIds = new Set(data.members.filter((m) => m.participantId === teamId).map((m) => m.id))
      const own = counted.filter((r) => (r.entityType === 'team' ? r.entityId === teamId : memberIds.has(r.entityId)))
      const totals = {}
      const stageTotals = {}
      let score = 0
      for (const record of own) {
        add(totals, record.statType, record.value)
        add((stageTotals[record.period] = stageTotals[record.period] || {}), record.statType, record.value)
        score += pointsOf(record.statType) * record.value
      }
      const players = data.members
        .filter((m) => m.participantId === teamId)
        .map((member) => {
          const status = data.players.find((p) => p.matchId === match.id && p.memberId === member.id) || {}
          const stats = {}
          let points = 0
          for (const record of counted.filter((r) => r.entityType === 'player' && r.entityId === member.id)) {
            add(stats, record.statType, record.value)
            points += pointsOf(record.statType) * record.value
          }
          return {
            entityId: member.id,
            name: member.name,
            number: member.number,
            memberType: member.memberType,
            isPresent: status.isPresent !== false,
            isStarter: !!status.isStarter,
            onCourt: !!status.onCourt,
            points,
            stats,
          }
        })
      return { participantId: teamId, side: link.side, score, totals, stageTotals, players }
    })
  return { matchId: match.id, currentPeriod: match.currentPeriod, teams, foulKeys }
}

function scoreLinks(data, match) {
  for (const link of data.links.filter((l) => l.matchId === match.id)) {
    const team = statReply(data, match).teams.find((t) => t.participantId === link.participantId)
    link.score = team ? team.score : 0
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
  // The cloud tells the user's own sockets about every match write, as it tells other devices: a live-room
  // message in the form the live-room-message control sends.
  const echo = (user, type, data) => {
    if (!user) return
    const message = { action: 'message', scene: 'director', data: { type, data, from_user_id: user.id, platform: 'cloud' } }
    cloud.push(message, { userId: user.id })
  }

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
    return statReply(data, findOr404(data.matches, idOf(query.matchId, '赛程ID'), '赛程'))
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
  api.put('/user/match/{id}/color', ({ state, params, body, user }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(params.id, '赛程ID'), '赛程')
    if (!body || !body.teamColor || typeof body.teamColor !== 'object') throw new CloudError(400, '缺少球队颜色数据')
    match.teamColor = JSON.stringify(body.teamColor)
    save()
    echo(user, 'changeMatchTeamColor', { match_id: match.id, team_color: match.teamColor })
    return null
  })
  api.put('/user/match/{id}/stage', ({ state, params, body, user }) => {
    const data = area(state)
    const match = findOr404(data.matches, idOf(params.id, '赛程ID'), '赛程')
    match.currentPeriod = requireText(body && body.stage, '缺少节次数据')
    if (match.status === 0 && match.currentPeriod !== 'R-0') match.status = 1
    save()
    echo(user, 'changeMatchStage', { match_id: match.id, stage: match.currentPeriod })
    return null
  })
  // Two record forms: {"matchId", "entityType", "entityId", "statType", "value", "period"}, and the legacy
  // form {"event", "game_id", "match_id", "name", "record_type", "stage", "sub_type", "team_id"}, whose
  // "start" also starts the match.
  api.post('/user/match/record', ({ state, body, user }) => {
    const data = area(state)
    const legacy = !!body && body.matchId === undefined && body.match_id !== undefined
    const match = findOr404(data.matches, idOf(body && (legacy ? body.match_id : body.matchId), '赛程ID'), '赛程')
    const record = {
      id: nextId(data, 'record'),
      matchId: match.id,
      entityType: legacy ? 'team' : body.entityType === 'player' ? 'player' : 'team',
      entityId: Number(legacy ? body.team_id : body.entityId) || 0,
      statType: text(legacy ? body.event : body.statType),
      value: legacy ? 1 : Number(body.value) || 0,
      period: text(legacy ? body.stage : body.period, match.currentPeriod) || match.currentPeriod,
      recordedAt: new Date().toISOString().slice(0, 19).replace('T', ' '),
      undoId: 0,
      undoOf: 0,
    }
    data.records.push(record)
    if (legacy && record.statType === 'start' && match.currentPeriod === 'R-0') {
      match.currentPeriod = 'Q-1'
      if (match.status === 0) match.status = 1
    }
    scoreLinks(data, match)
    save()
    echo(user, 'addMatchRecord', { match_id: match.id, id: record.id })
    return { id: record.id }
  })
  // A deleted record stays as undo bookkeeping: it carries the id of the undo entry, which names it.
  api.delete('/user/match/record/{id}', ({ state, params, user }) => {
    const data = area(state)
    const id = idOf(params.id, '事件流水ID')
    const record = findOr404(data.records, id, '事件流水')
    if (record.undoId || record.undoOf) throw new CloudError(400, '该记录已撤销')
    const undo = { ...record, id: nextId(data, 'record'), undoId: 0, undoOf: record.id, recordedAt: new Date().toISOString().slice(0, 19).replace('T', ' ') }
    record.undoId = undo.id
    data.records.push(undo)
    const match = data.matches.find((m) => m.id === record.matchId)
    if (match) scoreLinks(data, match)
    save()
    echo(user, 'delMatchRecord', { match_id: record.matchId, id })
    return null
  })
  api.post('/user/match/player/status', ({ state, body, user }) => {
    const data = area(state)
    const matchId = idOf(body && body.matchId, '赛程ID')
    const memberId = idOf(body.memberId, '成员ID')
    let player = data.players.find((p) => p.matchId === matchId && p.memberId === memberId)
    // A member without a status row counts as present (the statistics reply reads it so), and stays so when
    // only another flag is set.
    if (!player) data.players.push((player = { matchId, memberId, isPresent: true, isStarter: false, onCourt: false }))
    for (const flag of ['isPresent', 'isStarter', 'onCourt']) if (body[flag] !== undefined) player[flag] = !!body[flag]
    save()
    echo(user, 'updateMatchPlayer', { match_id: matchId, member_id: memberId })
    return player
  })
  api.post('/user/match/player/substitute', ({ state, body, user }) => {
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
    echo(user, 'updateMatchPlayer', { match_id: matchId, member_id: inId })
    return null
  })
}
