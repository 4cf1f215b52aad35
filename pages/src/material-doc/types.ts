// The three shapes a broadcast graphic takes: the canvas editor's node JSON (also what the cloud
// stores as a scene material's content), the material document that the store, the pages and the
// director console exchange, and the director console's own element JSON.

import type { IImagePaintMode, IUIInputData } from 'leafer-ui'

/** The eight edge and corner names a gradient runs between. */
export type GradientEnd =
  | 'top'
  | 'bottom'
  | 'left'
  | 'right'
  | 'top-left'
  | 'top-right'
  | 'bottom-left'
  | 'bottom-right'

/** A colour as the canvas library accepts it: CSS text or channels (0..255, or 0..1 when none exceeds 1). */
export type ColourObject = { r: number; g: number; b: number; a?: number }
export type CanvasColour = string | ColourObject

export interface GradientStop<C = string> {
  offset: number
  color: C
}

export interface SolidFill {
  type: 'solid'
  color: string
}

export interface GradientFill<C = string> {
  type: 'linear' | 'radial'
  from: GradientEnd
  to: GradientEnd
  stops: GradientStop<C>[]
  opacity?: number
}

export interface ImageFill {
  type: 'image'
  url: string
  mode: string
  opacity?: number
}

/** A document fill; colours are CSS text. */
export type Fill = SolidFill | GradientFill | ImageFill

export interface CanvasImageFill {
  type: 'image'
  url: string
  mode?: IImagePaintMode
  opacity?: number
}

/** A canvas fill: CSS text, or a fill object whose colours may also be channel objects. */
export type CanvasFill =
  | string
  | { type: 'solid'; color: CanvasColour }
  | GradientFill<CanvasColour>
  | CanvasImageFill

export type CornerRadius = number | number[]

export interface AnimationKeyframe {
  style: Record<string, unknown>
  duration: number
  easing?: string
  delay?: number
  swing?: boolean | number
  loop?: boolean | number
}

export interface AnimationClip {
  id: string
  name: string
  category: 'custom' | 'emphasis' | 'entrance' | 'exit'
  preset: boolean
  keyframes: AnimationKeyframe[]
  duration: number
  delay?: number
  easing?: string
  loop?: boolean | number
  swing?: boolean | number
  ending?: 'auto' | 'to'
  reverse?: boolean
  speed?: number
}

export interface AnimationBinding {
  id: string
  clipId: string
  trigger?: unknown
  condition?: unknown
}

export type DocElementKind =
  | 'text'
  | 'rect'
  | 'line'
  | 'image'
  | 'svg'
  | 'path'
  | 'star'
  | 'polygon'
  | 'ellipse'
  | 'box'
  | 'group'
  | 'lottie'
  | 'video'

/** The background box behind a text or image: a rect element without its type. */
export type BoxStyle = Omit<DocElement, 'type'>

/**
 * One element of a material document. Kinds share one record: each kind fills the keys it owns
 * (see the converters), and keys the converters do not know are carried as they are.
 */
export interface DocElement {
  type: DocElementKind | string
  x: number
  y: number
  opacity?: number
  rotation?: number
  visible?: boolean
  scaleX?: number
  scaleY?: number
  skewX?: number
  skewY?: number
  zIndex?: number
  role?: string
  groupId?: unknown
  shadow?: unknown
  innerShadow?: unknown
  animationBindings?: AnimationBinding[]

  width?: number
  height?: number
  fill?: Fill
  stroke?: unknown
  strokeWidth?: number
  strokeAlign?: string
  cornerRadius?: CornerRadius
  cornerSmoothing?: number
  dashPattern?: unknown
  quad?: number[]

  text?: string
  fontSize?: number
  fontFamily?: string
  fontWeight?: string | number
  italic?: boolean
  textDecoration?: unknown
  letterSpacing?: number
  lineHeight?: number
  textAlign?: string
  verticalAlign?: string
  textOverflow?: string
  scrollSpeed?: number
  padding?: number | number[]
  resizeFontSize?: boolean
  boxStyle?: BoxStyle

  points?: unknown
  curve?: unknown
  url?: string
  pathData?: string
  corners?: number
  innerRadius?: number
  startAngle?: number
  endAngle?: number
  sides?: number
  overflow?: string
  resizeChildren?: boolean
  children?: DocElement[]

  // Video areas bound to a capture slot, a local device or a stream.
  slot?: number
  deviceIndex?: number
  deviceW?: number
  deviceH?: number
  deviceFps?: number
  deviceId?: string
  crop?: number[]

  [key: string]: unknown
}

export interface MaterialDoc {
  name: string
  mtrType: 'score_bar' | 'other' | string
  x: number
  y: number
  width: number
  height: number
  elements: DocElement[]
  animationClips: AnimationClip[]
  groups: unknown[]
  sportType?: string
  categoryId?: number
  sourceMarketId?: number
  isMarketPublished?: boolean
  [key: string]: unknown
}

/** What the converters keep in a canvas node's `data`. */
export interface CanvasNodeData {
  quad?: number[]
  /** "svg" marks an image node that shows an SVG file. */
  matType?: string
  /** Marks the designer's invisible hit rectangle inside a group; never exported. */
  internal?: boolean
  groupId?: unknown
  animationBindings?: AnimationBinding[]
  [key: string]: unknown
}

export type CanvasTag =
  | 'Text'
  | 'Rect'
  | 'Line'
  | 'Image'
  | 'Path'
  | 'Star'
  | 'Polygon'
  | 'Ellipse'
  | 'Box'
  | 'Group'
  | 'Video'

/** Line height given as a fraction of the font size. */
export interface PercentValue {
  type: 'percent'
  value: number
}

/**
 * The canvas editor's node JSON: the keys the converters read and write. Children positions are
 * relative to their parent node; `rotation` and skew are in the canvas library's units.
 */
export interface CanvasNodeJson {
  tag?: CanvasTag | string
  x?: number
  y?: number
  opacity?: number
  rotation?: number
  visible?: boolean
  scaleX?: number
  scaleY?: number
  skewX?: number
  skewY?: number
  zIndex?: number
  className?: string
  editable?: boolean
  locked?: boolean
  name?: string
  data?: CanvasNodeData
  width?: number
  height?: number
  fill?: CanvasFill
  stroke?: IUIInputData['stroke']
  strokeWidth?: number
  strokeAlign?: 'inside' | 'center' | 'outside'
  cornerRadius?: CornerRadius
  cornerSmoothing?: number
  dashPattern?: number[]
  text?: string | number
  fontSize?: number
  fontFamily?: string
  fontWeight?: IUIInputData['fontWeight']
  italic?: boolean
  textDecoration?: IUIInputData['textDecoration']
  letterSpacing?: number
  lineHeight?: number | PercentValue
  textAlign?: 'left' | 'center' | 'right' | 'justify'
  verticalAlign?: 'top' | 'middle' | 'bottom'
  textOverflow?: string
  scrollSpeed?: number
  padding?: number | number[]
  resizeFontSize?: boolean
  boxStyle?: CanvasNodeJson
  points?: number[]
  curve?: boolean | number
  url?: string
  path?: string
  corners?: number
  innerRadius?: number
  startAngle?: number
  endAngle?: number
  sides?: number
  overflow?: 'show' | 'hide' | 'scroll'
  resizeChildren?: boolean
  children?: CanvasNodeJson[]
  shadow?: IUIInputData['shadow']
  innerShadow?: IUIInputData['innerShadow']

  // Video areas of scene materials.
  crop?: number[]
  slot?: number
  deviceIndex?: number
  deviceW?: number
  deviceH?: number
  deviceFps?: number
  deviceId?: string
  streamUrl?: string
  streamType?: string
  plazaId?: number
  volume?: number
  muted?: boolean

  [key: string]: unknown
}

/** A colour from the director console: [r, g, b, a], each 0 to 1. */
export type DirectorColour = number[]

export interface DirectorGradient {
  kind?: 'radial' | 'linear' | string
  stops?: { offset?: number; color?: DirectorColour }[]
  from?: [number, number]
  to?: [number, number]
}

/** The director console's element JSON (snake_case; further keys are ignored). */
export interface DirectorElement {
  type?: string
  x?: number
  y?: number
  w?: number
  h?: number
  width?: number
  height?: number
  rotation?: number
  opacity?: number
  visible?: boolean
  locked?: boolean
  name?: string
  children?: DirectorElement[]
  text?: string
  font_size?: number
  font_family?: string
  letter_spacing?: number
  scroll_speed?: number
  color?: DirectorColour
  fill_gradient?: DirectorGradient
  fill_color?: DirectorColour
  bg_color?: DirectorColour
  bg_gradient?: DirectorGradient
  bg_pad?: number[]
  stroke_color?: DirectorColour
  stroke_width?: number
  stroke_align?: string
  corner_radius?: number
  quad?: number[]
  crop?: number[]
  source?: string
  path_data?: string
  slot?: number
  device_index?: number
  device_w?: number
  device_h?: number
  device_fps?: number
  device_id?: string
  url?: string
  plaza_id?: number
  volume?: number
  muted?: boolean
  [key: string]: unknown
}

/** A cloud scene material as the conversions need it. */
export interface SceneMaterialInput {
  name?: string
  type?: string
  content?: unknown
}
