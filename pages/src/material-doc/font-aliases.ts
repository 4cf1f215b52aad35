// The designer maps each cloud font's display names to its family name; both converters pass
// font families through this map. It is the convert module's one piece of state.
let aliases = new Map<string, string>()

/** Replaces the alias map whole. */
export function set_font_aliases(map: Record<string, string> | Map<string, string>): void {
  const entries = map instanceof Map ? Array.from(map.entries()) : Object.entries(map ?? {})
  aliases = new Map(entries.filter(([, family]) => typeof family === 'string'))
}

export function resolveFontFamily(name: string): string {
  return aliases.get(name) ?? name
}
