import { describe, expect, it } from 'vitest'
import { statLabel } from './stat-names'
import { catalogue } from '@/shell/catalogue-source'

const textIn = (locale: 'en' | 'zh-cn') => (entry: string) =>
  ((catalogue[locale] as { techstats: { stats: Record<string, string> } }).techstats.stats)[entry]!

describe('the name a statistic is shown with', () => {
  it.each([
    ['a schema name the window knows', 'point1', '罚球', 'Free throw', '罚球'],
    ['two points', 'point2', '两分', '2-pointer', '两分'],
    ['three points', 'point3', '三分', '3-pointer', '三分'],
    ['a foul by its key', 'foul', '犯规', 'Foul', '犯规'],
    ['a legacy key without a schema name', 'three_shot_sink', undefined, '3-pointer', '三分'],
    ['a name with spaces around it', 'x', ' 篮板 ', 'Rebound', ' 篮板 '],
    ['a statistic the window does not know keeps its schema name', 'dunk', '扣篮', '扣篮', '扣篮'],
    ['no name at all shows the key', 'dunk', undefined, 'dunk', 'dunk'],
  ])('%s', (_name, key, schemaName, english, chinese) => {
    expect(statLabel(key, schemaName, 'en', textIn('en'))).toBe(english)
    expect(statLabel(key, schemaName, 'zh-cn', textIn('zh-cn'))).toBe(chinese)
  })
})
