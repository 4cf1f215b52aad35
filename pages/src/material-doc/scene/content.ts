// Scene material content arrives from the cloud as canvas JSON that older clients stored wrapped in
// extra JSON strings, quoted, or with HTML entities for quotes.

const ENTITIES: Record<string, string> = {
  quot: '"',
  '#34': '"',
  apos: "'",
  '#39': "'",
  lt: '<',
  gt: '>',
  amp: '&',
  nbsp: ' ',
}
const ENTITY_PATTERN = /&(quot|#34|apos|#39|lt|gt|amp|nbsp);/g
const MAX_PASSES = 6

function decodeEntitiesOnce(text: string): string {
  return text.replace(ENTITY_PATTERN, (_, name: string) => ENTITIES[name])
}

function stripSurroundingQuotes(text: string): string {
  let current = text
  while (current.length >= 2 && current.startsWith('"') && current.endsWith('"')) current = current.slice(1, -1)
  return current
}

function unwrapJson(text: string): unknown {
  let value: unknown = text
  for (let pass = 0; pass < MAX_PASSES && typeof value === 'string'; pass++) {
    try {
      value = JSON.parse(value)
    } catch {
      const stripped = stripSurroundingQuotes(value as string)
      if (stripped === value) break
      value = stripped
    }
  }
  return value
}

/**
 * A scene material's stored content as a value. The JSON is read first; entities are decoded only
 * when that leaves text, one level at a time, so that content whose texts hold "&amp;" or "&quot;"
 * keeps them.
 */
export function parse_scene_content(content: unknown): unknown {
  if (typeof content !== 'string') return content
  let value = unwrapJson(content)
  let text = content
  for (let pass = 0; pass < MAX_PASSES && typeof value === 'string'; pass++) {
    const decoded = decodeEntitiesOnce(text)
    if (decoded === text) break
    text = decoded
    value = unwrapJson(text)
  }
  return value
}
