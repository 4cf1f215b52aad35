// The matches area's public module: what the statistics window and the live director may import.
export * from './types'
export { PERIOD_LABELS, PERIOD_CODES, periodLabel, numeral, overtimeLabel } from './periods'
export { parseTeamColor, isCssColor, HOME_DEFAULT_COLOR, GUEST_DEFAULT_COLOR } from './team-color'
export { toMatchView, SIDE_DEFAULT_NAMES } from './match-view'
export { toSubscribableRoom, type SubscribableRoom } from './rooms'
export {
  getMatchView,
  getMatchStat,
  postMatchRecord,
  deleteMatchRecord,
  syncMatchToRoom,
  saveMatchColor,
  saveMatchStage,
  listMatchRecords,
  readMatchRecordList,
  setMatchPlayerStatus,
  substituteMatchPlayer,
  addAthlete,
  listTeamMembers,
  updateAthlete,
  listSubscribableRooms,
  MISSING_RECORD_ID,
  MISSING_MATCH_ID,
  MISSING_TEAM_COLOR,
  MISSING_STAGE,
} from './match-api'
export * from './current-match'
export { closedStatusOf, pressRefusalOf, type ClosedStatus } from './match-status'
export {
  countedRecords,
  compareRecordAge,
  isUndoBookkeeping,
  newestFirst,
  newestRecord,
  normaliseMatchRecord,
  type MatchRecord,
} from './records'
export { ownedListener } from './relay'
export { bindCloudClient, cloud, listOf, objectsOnly, QUIET, type CloudClient, type CloudRequestOptions } from './cloud-client'
