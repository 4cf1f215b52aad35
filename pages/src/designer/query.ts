// What the window's route asks the designer to open: a local material by id, a scene material handed
// over through page storage, or a new design.
import { isObject } from '@/material-doc/numbers'
import type { MaterialDoc } from '@/material-doc'

export type DesignerOpen =
  | { kind: 'new' }
  | { kind: 'local'; id: string }
  | { kind: 'scene'; id: string; docKey: string }

function text(value: unknown): string {
  const first = Array.isArray(value) ? value[0] : value
  return typeof first === 'string' ? first : ''
}

export function readDesignerQuery(query: Record<string, unknown>): DesignerOpen {
  const load = text(query.load)
  const docKey = text(query.docKey)
  if (docKey) return { kind: 'scene', id: load, docKey }
  if (load) return { kind: 'local', id: load }
  return { kind: 'new' }
}

/** The query of a route such as "/plugin/material-designer?load=a1", each name's first value. */
export function queryOfRoute(route: string): Record<string, string> {
  const at = route.indexOf('?')
  const query: Record<string, string> = {}
  if (at < 0) return query
  for (const [name, value] of new URLSearchParams(route.slice(at + 1))) {
    if (!(name in query)) query[name] = value
  }
  return query
}

/**
 * The scene document under docKey; null when the key's entry is gone (read once, so a reload finds
 * nothing), when its text does not decode, or when it is not a document with an element list.
 */
export function takeSceneDoc(
  docKey: string,
  take: (key: string) => string | undefined,
  decode: (text: string) => unknown,
): MaterialDoc | null {
  const text = take(docKey)
  if (text === undefined) return null
  let doc: unknown
  try {
    doc = decode(text)
  } catch {
    return null
  }
  return isObject(doc) && Array.isArray(doc.elements) ? (doc as unknown as MaterialDoc) : null
}
