// Which periods a match offers, what they are called, and which periods a timeout badge adds up. A sport
// without a key scores the legacy way with the fixed period table.
import { PERIOD_CODES, PERIOD_LABELS, periodLabel, type SportSchema } from '@/matches'

export const WARM_UP = 'R-0'
const QUARTER = /^Q-?\d+$/i
const OVERTIME = /^(OT)(-?)(\d*)$/i

export function isLegacySport(sport: SportSchema | null | undefined): boolean {
  return !sport || typeof sport.sport_key !== 'string' || sport.sport_key === ''
}

/** The sport's periods in playing order, as texts, never the warm-up. */
export function sportPeriods(sport: SportSchema | null | undefined): string[] {
  const list = sport && Array.isArray(sport.periods) ? sport.periods : []
  return list
    .filter((code): code is string | number => typeof code === 'string' || typeof code === 'number')
    .map((code) => String(code).trim())
    .filter((code) => code !== '' && code.toUpperCase() !== WARM_UP)
}

/** Ten overtime codes in the spelling of the sport's first overtime code ("OT-1" when it has none). */
export function overtimeCodes(periods: readonly string[]): string[] {
  const first = periods.map((code) => OVERTIME.exec(code)).find((m) => m !== null)
  const prefix = first ? first[1] : 'OT'
  const dash = first ? first[2] : '-'
  const bare = first !== undefined && first[2] === '' && first[3] === ''
  return Array.from({ length: 10 }, (_, i) =>
    bare ? (i === 0 ? prefix : `${prefix}${i + 1}`) : `${prefix}${dash}${i + 1}`,
  )
}

/**
 * The periods a scorer may move through. A current period the list does not know joins it (after the
 * regular periods when it reads as one, else at the end), so moving from it never jumps to the start.
 */
export function stageTokens(sport: SportSchema | null | undefined, current = ''): string[] {
  let tokens: string[]
  if (isLegacySport(sport)) {
    tokens = [...PERIOD_CODES]
  } else {
    const periods = sportPeriods(sport)
    if (periods.some((code) => QUARTER.test(code))) {
      tokens = [WARM_UP, ...periods.filter((code) => !OVERTIME.test(code)), ...overtimeCodes(periods)]
    } else {
      tokens = [WARM_UP, ...periods]
    }
  }
  const code = current.trim()
  if (code !== '' && !tokens.includes(code)) {
    const lastQuarter = tokens.reduce((at, token, i) => (QUARTER.test(token) ? i : at), -1)
    if (QUARTER.test(code) && lastQuarter >= 0) tokens.splice(lastQuarter + 1, 0, code)
    else tokens.push(code)
  }
  return tokens
}

export function stageNameMap(tokens: readonly string[]): Record<string, string> {
  // Period codes come from the cloud: a code such as "__proto__" must name a period, not the prototype.
  const names = Object.create(null) as Record<string, string>
  for (const code of tokens) {
    const known = Object.prototype.hasOwnProperty.call(PERIOD_LABELS, code) ? PERIOD_LABELS[code] : ''
    names[code] = known || periodLabel(code) || code
  }
  names[WARM_UP] = PERIOD_LABELS[WARM_UP]
  return names
}

/** The period shown in the period row; the two "not started" words differ by scoring. */
export function stageLabel(current: string, names: Record<string, string>, legacy: boolean): string {
  return names[current] || periodLabel(current) || current || (legacy ? PERIOD_LABELS[WARM_UP] : '未开始')
}

/** The name of the period after the warm-up, used by " 开始比赛（进入{name}） " and its warning. */
export function firstPlayingName(tokens: readonly string[], names: Record<string, string>): string {
  const second = tokens[1]
  return second ? names[second] || second : ''
}

export function hasStarted(current: string): boolean {
  return current !== WARM_UP
}

/**
 * The periods whose timeouts the badge adds up: the halves of a four-period match share their timeouts;
 * anything else counts the current period alone.
 */
export function timeoutStageKeys(current: string, periods: readonly string[]): string[] {
  const index = periods.indexOf(current)
  if (periods.length < 4 || index < 0) return [current]
  if (index <= 1) return [periods[0], periods[1]]
  if (index <= 3) return [periods[2], periods[3]]
  return [current]
}

/** The regular periods of a sport for the timeout window; legacy matches play the table's four. */
export function timeoutPeriods(sport: SportSchema | null | undefined): string[] {
  if (isLegacySport(sport)) return ['Q-1', 'Q-2', 'Q-3', 'Q-4']
  return sportPeriods(sport)
}

export type StageMove = { to: string } | { refused: 'first' | 'last' }

/** Where "next" or "pre"/"prev" leads from the current period. */
export function neighbourStage(tokens: readonly string[], current: string, direction: string): StageMove {
  const at = Math.max(0, tokens.indexOf(current))
  const target = direction === 'pre' || direction === 'prev' ? at - 1 : at + 1
  if (target < 0) return { refused: 'first' }
  if (target >= tokens.length) return { refused: 'last' }
  return { to: tokens[target] }
}

/** A period's name for the English interface: the codes' own short forms, else the given Chinese name. */
export function englishStageName(code: string, fallback: string): string {
  const text = code.trim().toUpperCase()
  if (text === '') return fallback
  if (text === WARM_UP) return 'Warm-up'
  const quarter = /^Q-?(\d+)$/.exec(text)
  if (quarter) return `Q${Number(quarter[1])}`
  const overtime = /^OT-?(\d*)$/.exec(text)
  if (overtime) return !overtime[1] || overtime[1] === '1' ? 'OT' : `OT${Number(overtime[1])}`
  return fallback || code
}
