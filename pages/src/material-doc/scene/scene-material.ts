import { doc_element_to_canvas } from '../doc-to-canvas'
import { cloneJson, isObject } from '../numbers'
import type { CanvasNodeJson, MaterialDoc, SceneMaterialInput } from '../types'
import { parse_scene_content } from './content'
import { clearAutomaticTextSizes, rescaleChildren } from './layout'
import { scene_node_to_element } from './node-to-element'

/**
 * A cloud scene material as the document the director console plays; null when its content gives
 * no element (the caller shows the material as broken). Never throws.
 */
export function scene_material_to_doc(material: SceneMaterialInput): MaterialDoc | null {
  try {
    const source = isObject(material) ? material : {}
    const parsed = parse_scene_content(source.content)
    // Text content was parsed into a fresh value; an object must be copied before it is reworked.
    const content = typeof source.content === 'string' ? parsed : cloneJson(parsed)
    if (isObject(content)) {
      rescaleChildren(content)
      clearAutomaticTextSizes(content)
    }
    const element = scene_node_to_element(content)
    if (!element) return null
    return {
      name: typeof source.name === 'string' ? source.name : '',
      mtrType: source.type === 'score_bar' ? 'score_bar' : 'other',
      x: 0,
      y: 0,
      width: 1920,
      height: 1080,
      elements: [element],
      animationClips: [],
      groups: [],
    }
  } catch {
    return null
  }
}

/** The canvas node stored as a scene material's content for a document. */
export function doc_to_scene_content(doc: MaterialDoc): CanvasNodeJson {
  const first = isObject(doc) && Array.isArray(doc.elements) ? doc.elements[0] : undefined
  return doc_element_to_canvas(first) ?? { tag: 'Box', x: 0, y: 0, width: 1920, height: 1080, children: [] }
}
