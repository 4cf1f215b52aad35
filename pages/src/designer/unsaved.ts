// Whether a design has changes the user would lose: it is compared as the document a save would write
// (the header fields and the elements as document elements), so what only the canvas keeps (internal
// hit rectangles, hit radii, locks, the layer list's state) never counts as a change.
import { canvas_element_to_doc } from '@/material-doc'

export interface DesignHeader {
  name: string
  type: string
  categoryId: unknown
  sportType: string
}

export type UnsavedAnswer = 'save' | 'discard' | 'cancel'

export function designFingerprint(nodes: readonly unknown[], header: DesignHeader): string {
  return JSON.stringify({
    name: header.name.trim(),
    type: header.type,
    categoryId: header.categoryId ?? null,
    sportType: header.sportType,
    elements: nodes.map((node) => canvas_element_to_doc(node, 0, 0, 'relative')),
  })
}
