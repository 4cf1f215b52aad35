// The name a recorded statistic is shown with. The sport's schema names its statistics in the cloud's own
// (Chinese) words; in English the statistics this window knows are named from the catalogue, found by
// their key or, for a key of the cloud's own, by the schema's name. Anything else keeps the schema's name,
// which is better than nothing in either language.

// Catalogue entries under `techstats.stats`.
export type StatNameKey =
  | 'freeThrow'
  | 'twoPointer'
  | 'threePointer'
  | 'freeThrowMissed'
  | 'twoPointerMissed'
  | 'threePointerMissed'
  | 'foul'
  | 'techFoul'
  | 'flagrantFoul'
  | 'timeout'
  | 'rebound'
  | 'assist'
  | 'steal'
  | 'block'
  | 'turnover'

const byKey: Record<string, StatNameKey> = {
  foul: 'foul',
  tech_foul: 'techFoul',
  technical_foul: 'techFoul',
  flagrant_foul: 'flagrantFoul',
  timeout: 'timeout',
  free_throw_sink: 'freeThrow',
  perimeter_shot_sink: 'twoPointer',
  three_shot_sink: 'threePointer',
}

const byName: Record<string, StatNameKey> = {
  罚球: 'freeThrow',
  两分: 'twoPointer',
  三分: 'threePointer',
  罚球不中: 'freeThrowMissed',
  两分不中: 'twoPointerMissed',
  三分不中: 'threePointerMissed',
  犯规: 'foul',
  技术犯规: 'techFoul',
  恶意犯规: 'flagrantFoul',
  暂停: 'timeout',
  篮板: 'rebound',
  助攻: 'assist',
  抢断: 'steal',
  盖帽: 'block',
  失误: 'turnover',
}

/** The catalogue entry of a statistic, when this window knows it. */
export function statNameKey(key: string, name: string | undefined): StatNameKey | null {
  return byKey[key] ?? (name ? byName[name.trim()] : undefined) ?? null
}

/**
 * The shown name: in Chinese the schema's own name (the cloud's wording), in English the catalogue's when
 * known; else the schema's name, else the key.
 */
export function statLabel(
  key: string,
  name: string | undefined,
  locale: string,
  text: (entry: StatNameKey) => string,
): string {
  const known = statNameKey(key, name)
  if (locale === 'en' && known) return text(known)
  return name || (known ? text(known) : '') || key
}
