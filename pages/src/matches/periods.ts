// Period codes and their labels. The cloud and the sports' statistics schemas spell periods in several
// ways ("Q-2", "q 2", "第2节", "加时赛2", ...); periodLabel turns any of them into the one label shown.

export const PERIOD_LABELS: Readonly<Record<string, string>> = {
  'R-0': '热身中',
  'Q-1': '第一节',
  'Q-2': '第二节',
  'Q-3': '第三节',
  'Q-4': '第四节',
  'OT-1': '加时赛',
  'OT-2': '双加时',
  'OT-3': '三加时',
  'OT-4': '四加时',
  'OT-5': '五加时',
  'OT-6': '六加时',
  'OT-7': '七加时',
  'OT-8': '八加时',
  'OT-9': '九加时',
  'OT-10': '十加时',
}

export const PERIOD_CODES: readonly string[] = Object.keys(PERIOD_LABELS)

const NUMERALS = ['一', '二', '三', '四', '五', '六', '七', '八', '九', '十']
const WARM_UP = new Set(['R0', 'R-0', '热身', '热身中'])

/** "一" to "十" for 1 to 10; larger numbers keep their decimal digits. */
export function numeral(n: number): string {
  return n >= 1 && n <= 10 ? NUMERALS[n - 1] : String(n)
}

export function overtimeLabel(n: number): string {
  if (n <= 1) return '加时赛'
  if (n === 2) return '双加时'
  return `${numeral(n)}加时`
}

function normalisePeriod(code: unknown): string {
  if (code === null || code === undefined) return ''
  return String(code).trim().toUpperCase().replace(/\s+/g, '')
}

/** The Chinese label of a period code in any of its spellings, or "" when it names no period. */
export function periodLabel(code: unknown): string {
  const text = normalisePeriod(code)
  if (!text) return ''
  if (Object.prototype.hasOwnProperty.call(PERIOD_LABELS, text)) return PERIOD_LABELS[text]
  if (WARM_UP.has(text)) return '热身中'

  const quarter = /^Q-?(\d+)$/.exec(text) ?? /^第?(\d+)节?$/.exec(text)
  if (quarter) {
    const n = Number(quarter[1])
    return n >= 1 ? `第${numeral(n)}节` : ''
  }
  if (/^第[一二三四五六七八九十]节$/.test(text)) return text

  const overtime = /^OT-?(\d*)$/.exec(text) ?? /^第(\d+)加时$/.exec(text) ?? /^加时赛?(\d*)$/.exec(text)
  if (overtime) return overtimeLabel(overtime[1] ? Number(overtime[1]) : 1)

  if (text === '双加时') return '双加时'
  const written = /^([二三四五六七八九十])加时$/.exec(text)
  if (written) return overtimeLabel(NUMERALS.indexOf(written[1]) + 1)
  return ''
}
