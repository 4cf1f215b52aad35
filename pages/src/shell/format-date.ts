// Date texts in local time from seconds, milliseconds or a date text, by a letter pattern.

export const defaultDateFormat = 'yyyy-mm-dd hh:MM:ss'

function toMillis(time: unknown): number {
  if (time === undefined || time === null || time === 0 || time === '') return Date.now()
  if (typeof time === 'number') return /^\d{10}$/.test(String(time)) ? time * 1000 : time
  if (typeof time === 'string' && /^\d+$/.test(time)) {
    return time.length === 10 ? Number(time) * 1000 : Number(time)
  }
  if (time instanceof Date) return time.getTime()
  return new Date(String(time)).getTime()
}

// "y" year, "m" month, "d" day, "h" hour (0-23), "M" minute, "s" second: the first run of each letter is
// replaced, one letter unpadded, a longer run padded with "0" to its length. A time it cannot read gives "".
export function formatDate(time?: unknown, format: string = defaultDateFormat): string {
  const millis = toMillis(time)
  const date = new Date(millis)
  if (!Number.isFinite(millis) || Number.isNaN(date.getTime())) return ''
  const fields: [string, number][] = [
    ['y', date.getFullYear()],
    ['m', date.getMonth() + 1],
    ['d', date.getDate()],
    ['h', date.getHours()],
    ['M', date.getMinutes()],
    ['s', date.getSeconds()],
  ]
  let text = format
  for (const [letter, value] of fields) {
    text = text.replace(new RegExp(`${letter}+`), (run) =>
      run.length === 1 ? String(value) : String(value).padStart(run.length, '0'),
    )
  }
  return text
}
