import { describe, expect, it } from 'vitest'
import {
  englishStageName,
  firstPlayingName,
  neighbourStage,
  overtimeCodes,
  stageLabel,
  stageNameMap,
  stageTokens,
  timeoutStageKeys,
} from './periods'

const sport = (periods: unknown[]) => ({ sport_key: 'basketball', periods })
const ot = (first: string, second: string, last: string) => [first, second, last]
const pick = (codes: string[]) => [codes[0], codes[1], codes[9]]

describe('offered periods', () => {
  it.each([
    ['legacy scoring: the fifteen table codes', null, '', ['R-0', 'Q-1', 'Q-2', 'Q-3', 'Q-4', 'OT-1', 'OT-2', 'OT-3', 'OT-4', 'OT-5', 'OT-6', 'OT-7', 'OT-8', 'OT-9', 'OT-10']],
    ['quarters without overtime get OT-1 to OT-10', sport(['Q-1', 'Q-2', 'Q-3', 'Q-4']), '', ['R-0', 'Q-1', 'Q-2', 'Q-3', 'Q-4', 'OT-1', 'OT-2', 'OT-3', 'OT-4', 'OT-5', 'OT-6', 'OT-7', 'OT-8', 'OT-9', 'OT-10']],
    ['lower case and no dash still count as quarters; its own overtime is replaced', sport(['q1', 'q2', 'OT1']), '', ['R-0', 'q1', 'q2', 'OT1', 'OT2', 'OT3', 'OT4', 'OT5', 'OT6', 'OT7', 'OT8', 'OT9', 'OT10']],
    ['halves keep their own list, a stored warm-up is not doubled', sport(['R-0', 'H1', 'H2']), '', ['R-0', 'H1', 'H2']],
    ['an unknown quarter joins after the regular periods', sport(['Q-1', 'Q-2']), 'Q-5', ['R-0', 'Q-1', 'Q-2', 'Q-5', 'OT-1', 'OT-2', 'OT-3', 'OT-4', 'OT-5', 'OT-6', 'OT-7', 'OT-8', 'OT-9', 'OT-10']],
    ['any other unknown period joins at the end', sport(['H1', 'H2']), 'ET', ['R-0', 'H1', 'H2', 'ET']],
  ])('%s', (_name, schema, current, expected) => {
    expect(stageTokens(schema, current)).toEqual(expected)
  })

  it.each([
    ['no overtime code', ['Q-1'], ot('OT-1', 'OT-2', 'OT-10')],
    ['OT-1', ['Q-1', 'OT-1'], ot('OT-1', 'OT-2', 'OT-10')],
    ['OT1', ['Q-1', 'OT1', 'OT2'], ot('OT1', 'OT2', 'OT10')],
    ['bare OT', ['Q-1', 'OT'], ot('OT', 'OT2', 'OT10')],
    ['the first overtime code decides', ['Q-1', 'OT', 'OT-2'], ot('OT', 'OT2', 'OT10')],
  ])('overtime codes copy the spelling of %s', (_name, periods, expected) => {
    expect(pick(overtimeCodes(periods))).toEqual(expected)
  })
})

describe('period names', () => {
  it('names by the table, then by the label rule, then by the code; the warm-up is always 热身中', () => {
    const tokens = stageTokens(sport(['Q-1', 'OT', 'H9x']))
    const names = stageNameMap(tokens)
    expect([names['R-0'], names['Q-1'], names.OT, names.OT2, names.H9x]).toEqual(['热身中', '第一节', '加时赛', '双加时', 'H9x'])
    expect(firstPlayingName(tokens, names)).toBe('第一节')
  })

  it.each([
    ['Q-2', false, '第二节'],
    ['q3', false, '第三节'],
    ['X1', false, 'X1'],
    ['', false, '未开始'],
    ['', true, '热身中'],
    ['__proto__', false, '__proto__'],
  ])('the label of "%s" (legacy %s) is %s', (current, legacy, expected) => {
    expect(stageLabel(current, stageNameMap(['R-0', 'Q-1', current]), legacy)).toBe(expected)
  })
})

describe('timeout window', () => {
  const four = ['Q-1', 'Q-2', 'Q-3', 'Q-4']
  it.each([
    ['Q-1', four, ['Q-1', 'Q-2']],
    ['Q-2', four, ['Q-1', 'Q-2']],
    ['Q-3', four, ['Q-3', 'Q-4']],
    ['Q-4', four, ['Q-3', 'Q-4']],
    ['OT-1', [...four, 'OT-1'], ['OT-1']],
    ['OT-2', four, ['OT-2']],
    ['H2', ['H1', 'H2'], ['H2']],
    ['P3', ['P1', 'P2', 'P3', 'P4', 'P5'], ['P3', 'P4']],
  ])('in %s of %j', (current, periods, expected) => {
    expect(timeoutStageKeys(current, periods)).toEqual(expected)
  })
})

describe('moving between periods', () => {
  const tokens = ['R-0', 'Q-1', 'Q-2']
  it.each([
    ['R-0', 'next', { to: 'Q-1' }],
    ['Q-2', 'pre', { to: 'Q-1' }],
    ['Q-1', 'prev', { to: 'R-0' }],
    ['R-0', 'prev', { refused: 'first' }],
    ['Q-2', 'next', { refused: 'last' }],
    ['??', 'next', { to: 'Q-1' }],
  ])('from %s, %s', (current, direction, expected) => {
    expect(neighbourStage(tokens, current, direction)).toEqual(expected)
  })
})

describe('period names in English', () => {
  it.each([
    ['R-0', '热身中', 'Warm-up'],
    ['Q-2', '第二节', 'Q2'],
    ['q3', '第三节', 'Q3'],
    ['OT-1', '加时赛', 'OT'],
    ['OT3', '三加时', 'OT3'],
    ['H1', '', 'H1'],
    ['', '未开始', '未开始'],
  ])('%s', (code, chinese, english) => expect(englishStageName(code, chinese)).toBe(english))
})
