// The material document and its converters: the designer's canvas JSON, the material document the
// store and the director console exchange, the cloud's scene content and the console's elements.
// Every operation is pure (the font alias map aside) and never throws.

export type * from './types'
export { round3, round4 } from './numbers'
export { SKEW_LIMIT, skew_from_canvas, skew_to_canvas } from './skew'
export { colour_to_css } from './colour'
export { parse_css_colour, type Rgba } from './css-colour'
export { GRADIENT_ENDS, fill_to_css_gradient, parse_css_gradient, type CssGradient } from './gradient'
export { resolveFontFamily, set_font_aliases } from './font-aliases'
export { canvas_element_to_doc, canvas_to_doc } from './canvas-to-doc'
export { doc_element_to_canvas, doc_to_canvas } from './doc-to-canvas'
export { normalize_doc } from './normalize'
export { BINDING_ROLES, ROLE_GROUP_LABELS, type BindingRole, type RoleGroup } from './roles'
export { parse_scene_content } from './scene/content'
export { doc_to_scene_content, scene_material_to_doc } from './scene/scene-material'
export { director_element_kind, director_element_to_canvas } from './scene/director-to-canvas'
export { director_colour_to_css, director_gradient_to_fill } from './scene/director-colour'
export { patch_scene_content } from './scene/patch'
