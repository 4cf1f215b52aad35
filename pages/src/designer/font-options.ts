// The font select's options and the alias map (display names to families) the converters use.

export interface FontOption {
  label: string
  value: string
}

export interface CloudFont {
  family?: unknown
  nameCn?: unknown
  fileName?: unknown
}

export interface FontFaceRule {
  family: string
  url: string
}

export interface FontChoices {
  options: FontOption[]
  aliases: Record<string, string>
  faces: FontFaceRule[]
}

export const SYSTEM_DEFAULT = 'sans-serif'

/** The options when neither the cloud nor the host answers; the system default comes last. */
export const DEFAULT_FONT_OPTIONS: readonly FontOption[] = [
  { label: '优设标题黑', value: 'YouSheBiaoTiHei' },
  { label: '抖音美好体', value: 'DouyinSans' },
]

const nonEmpty = (value: unknown): string => (typeof value === 'string' ? value.trim() : '')

/** Cloud fonts, with a face for each whose file the host holds. */
export function fontsFromCloud(list: readonly CloudFont[], files: ReadonlyMap<string, string>): FontChoices {
  const out: FontChoices = { options: [], aliases: {}, faces: [] }
  for (const font of list) {
    const family = nonEmpty(font.family)
    if (!family) continue
    const nameCn = nonEmpty(font.nameCn)
    out.options.push({ label: nameCn || family, value: family })
    out.aliases[family] = family
    if (nameCn) out.aliases[nameCn] = family
    const url = typeof font.fileName === 'string' ? files.get(font.fileName) : undefined
    if (url) out.faces.push({ family, url })
  }
  return out
}

/** The host's installed families, when the cloud list is not to be had. */
export function fontsFromHost(families: readonly unknown[]): FontChoices {
  const out: FontChoices = { options: [], aliases: {}, faces: [] }
  for (const name of families) {
    const family = nonEmpty(name)
    if (!family || out.aliases[family]) continue
    out.options.push({ label: family, value: family })
    out.aliases[family] = family
  }
  return out
}
