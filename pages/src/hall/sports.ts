// The sports the hall knows, in the order the event square offers them as its filter.
export interface Sport {
  key: string
  label: string
}

export const sports: readonly Sport[] = [
  { key: 'football', label: '足球' },
  { key: 'basketball', label: '篮球' },
  { key: 'volleyball', label: '排球' },
  { key: 'tennis', label: '网球' },
  { key: 'table_tennis', label: '乒乓球' },
  { key: 'badminton', label: '羽毛球' },
  { key: 'baseball', label: '棒球' },
  { key: 'boxing', label: '拳击' },
  { key: 'swimming', label: '游泳' },
  { key: 'athletics', label: '田径' },
  { key: 'esports', label: '电子竞技' },
  { key: 'cycling', label: '自行车' },
]

// A card names its sport by the table's label when the key is known, else by the value itself.
export function sportLabel(value: string | null | undefined): string {
  if (!value) return '未知'
  return sports.find((sport) => sport.key === value)?.label ?? value
}
