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

/** What the host's font list holds, as far as the font select needs it. */
export interface HostFonts {
  dir?: string
  fonts?: readonly ({ file?: unknown; families?: unknown } | null | undefined)[]
}

/**
 * The choices from what is known of the two font lists (undefined: not read). The cloud list names the
 * fonts; the host's list gives them their faces, or stands in for the cloud list as the installed families;
 * with neither, the two fonts the product ships. The system default is left to the caller (its label is in
 * the user's language).
 */
export function fontChoicesFrom(
  cloud: readonly CloudFont[] | undefined,
  host: HostFonts | undefined,
  fileUrl: (file: string, dir: string) => string,
): FontChoices {
  if (cloud) {
    const files = new Map<string, string>()
    for (const entry of host?.fonts ?? []) {
      if (entry && typeof entry.file === 'string') files.set(entry.file, fileUrl(entry.file, host?.dir ?? ''))
    }
    return fontsFromCloud(cloud, files)
  }
  if (host) {
    const families = (host.fonts ?? []).flatMap((entry) => (Array.isArray(entry?.families) ? (entry.families as unknown[]) : []))
    return fontsFromHost(families)
  }
  return { options: [...DEFAULT_FONT_OPTIONS], aliases: {}, faces: [] }
}

/**
 * The options with the value already chosen among them: a stored choice that a list does not hold (the
 * list could not be read, or no longer names it) shows as itself and stays chosen, never as a blank.
 */
export function keepingChosen<V extends string | number>(
  options: readonly { label: string; value: V }[],
  chosen: unknown,
): { label: string; value: V }[] {
  if ((typeof chosen !== 'string' && typeof chosen !== 'number') || chosen === '') return [...options]
  if (options.some((option) => option.value === chosen)) return [...options]
  return [...options, { label: String(chosen), value: chosen as V }]
}
