// Binding roles: an element carrying one shows that live match value in the director console.
// The labels are the designer's interface texts.

export type RoleGroup = 'home' | 'guest' | 'match' | 'live'

export interface BindingRole {
  role: string
  label: string
  expectedKind: 'Text' | 'Rect' | 'Image'
  group: RoleGroup
  /** Several elements may carry the role (the foul boxes); every other role is carried by one at most. */
  several: boolean
}

export const BINDING_ROLES: readonly BindingRole[] = [
  { role: 'homeTeamNameText', label: '主队队名', expectedKind: 'Text', group: 'home', several: false },
  { role: 'homeTeamScoreText', label: '主队比分', expectedKind: 'Text', group: 'home', several: false },
  { role: 'homeTeamBgBox', label: '主队队名底色', expectedKind: 'Rect', group: 'home', several: false },
  { role: 'homeTeamLogo', label: '主队Logo', expectedKind: 'Image', group: 'home', several: false },
  { role: 'homeTeamFoulRect', label: '主队犯规格', expectedKind: 'Rect', group: 'home', several: true },
  { role: 'guestTeamNameText', label: '客队队名', expectedKind: 'Text', group: 'guest', several: false },
  { role: 'guestTeamScoreText', label: '客队比分', expectedKind: 'Text', group: 'guest', several: false },
  { role: 'guestTeamBgBox', label: '客队队名底色', expectedKind: 'Rect', group: 'guest', several: false },
  { role: 'guestTeamLogo', label: '客队Logo', expectedKind: 'Image', group: 'guest', several: false },
  { role: 'guestTeamFoulRect', label: '客队犯规格', expectedKind: 'Rect', group: 'guest', several: true },
  { role: 'matchStageText', label: '节次', expectedKind: 'Text', group: 'match', several: false },
  { role: 'sectionTimeText', label: '节次时间', expectedKind: 'Text', group: 'match', several: false },
  { role: 'offenseTimeText', label: '进攻时间', expectedKind: 'Text', group: 'match', several: false },
  { role: 'liveTimeText', label: '实时时间', expectedKind: 'Text', group: 'live', several: false },
]

export const ROLE_GROUP_LABELS: Readonly<Record<RoleGroup, string>> = {
  home: '主队',
  guest: '客队',
  match: '比赛',
  live: '实时',
}
