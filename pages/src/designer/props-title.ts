// What the properties panel's title and font select show for an element, without the component.
import { resolveFontFamily } from '@/material-doc'

// Kinds whose title names the kind in the user's language; every other element is titled by its tag.
const NAMED_KINDS = new Set(['Path', 'Star', 'Polygon', 'Ellipse', 'SVG', 'Image'])

/**
 * The title: "画板属性" (its key) for a box or group, otherwise the kind and the suffix, with the bound
 * role's label in the language's parentheses (full-width in Chinese).
 */
export function propsTitle(
  element: { tag: string; kind: string; role: string },
  t: (key: string, named?: Record<string, string>) => string,
): string {
  if (!element.tag) return ''
  if (element.tag === 'Group' || element.tag === 'Box') return t('designer.props.board')
  const kind = NAMED_KINDS.has(element.kind) ? t('designer.kinds.' + element.kind) : element.tag
  const base = kind + t('designer.props.suffix')
  return element.role ? t('designer.props.withRole', { title: base, role: t('designer.roles.' + element.role) }) : base
}

/** The family the font select shows: a display name the alias map knows shows as its family's option. */
export function shownFontFamily(fontFamily: unknown): string {
  return resolveFontFamily(typeof fontFamily === 'string' && fontFamily ? fontFamily : 'sans-serif')
}
