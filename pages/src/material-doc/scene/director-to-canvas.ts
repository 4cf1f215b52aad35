import { isFiniteNumber, isNonEmptyText, isObject, numberOr, radiansToDegrees, round3, type JsonObject } from '../numbers'
import { assignDefined, readStrictQuad } from '../shape-values'
import type { CanvasNodeJson, DirectorElement } from '../types'
import { director_colour_to_css, director_gradient_to_fill } from './director-colour'

const VIDEO_KINDS = new Set(['video', 'local_camera', 'remote_camera', 'market_camera', 'live_stream'])

/** The element's kind: console videos are told apart by their source. */
export function director_element_kind(element: DirectorElement): string {
  const type = typeof element.type === 'string' ? element.type : ''
  if (type !== 'video') return type
  if (typeof element.device_id === 'string' && element.device_id.startsWith('stream:')) return 'live_stream'
  if (isFiniteNumber(element.device_index) && element.device_index >= 0) return 'local_camera'
  return 'video'
}

/** A console element as a new canvas node for a scene material. */
export function director_element_to_canvas(element: DirectorElement, kind?: string): CanvasNodeJson {
  const source: JsonObject = isObject(element) ? element : {}
  const resolved = isNonEmptyText(kind) ? kind : director_element_kind(source)
  const node = commonKeys(source)
  switch (resolved) {
    case 'text':
      return assignDefined(node, { tag: 'Text', ...textSize(source, false), ...textKeys(source) })
    case 'scroll_text':
      return assignDefined(node, {
        tag: 'Text',
        ...textSize(source, true),
        ...textKeys(source),
        textOverflow: 'scroll',
        scrollSpeed: positiveRound3(source.scroll_speed),
      })
    case 'rect':
      return assignDefined(node, {
        tag: 'Rect',
        width: source.w,
        height: source.h,
        fill: director_colour_to_css(source.color),
        cornerRadius: round3(numberOr(source.corner_radius, 0)),
        data: warp(source),
        ...outline(source, false),
        strokeAlign: typeof source.stroke_align === 'string' ? source.stroke_align : undefined,
      })
    case 'image':
      return assignDefined(node, {
        tag: 'Image',
        width: source.w,
        height: source.h,
        data: warp(source),
        url: isNonEmptyText(source.source) ? source.source : undefined,
        crop: cropOf(source.crop),
        cornerRadius: positive(source.corner_radius),
        ...outline(source, true),
        strokeAlign: typeof source.stroke_align === 'string' ? source.stroke_align : undefined,
      })
    case 'path':
      return assignDefined(node, {
        tag: 'Path',
        width: source.w,
        height: source.h,
        path: typeof source.path_data === 'string' ? source.path_data : '',
        fill: Array.isArray(source.fill_color) ? director_colour_to_css(source.fill_color) : undefined,
        stroke: Array.isArray(source.stroke_color) ? director_colour_to_css(source.stroke_color) : undefined,
        strokeWidth: isFiniteNumber(source.stroke_width) ? round3(source.stroke_width) : undefined,
      })
    case 'material':
    case 'box':
      return assignDefined(node, {
        tag: 'Group',
        width: round3(numberOr(source.w, 0)),
        height: round3(numberOr(source.h, 0)),
        children: childNodes(source),
      })
    case 'group':
      return assignDefined(node, { tag: 'Group', children: childNodes(source) })
    default:
      if (VIDEO_KINDS.has(resolved)) return assignDefined(node, { tag: 'Video', ...videoKeys(source, resolved) })
      return assignDefined(node, { tag: 'Group', width: numberOr(source.w, 0), height: numberOr(source.h, 0) })
  }
}

function commonKeys(source: JsonObject): CanvasNodeJson {
  return assignDefined({} as CanvasNodeJson, {
    x: round3(numberOr(source.x, 0)),
    y: round3(numberOr(source.y, 0)),
    rotation: round3(radiansToDegrees(numberOr(source.rotation, 0))),
    opacity: round3(numberOr(source.opacity, 1)),
    visible: source.visible !== false,
    locked: source.locked === true,
    name: isNonEmptyText(source.name) ? source.name : undefined,
  })
}

function positive(value: unknown): number | undefined {
  return isFiniteNumber(value) && value > 0 ? value : undefined
}

function positiveRound3(value: unknown): number | undefined {
  return isFiniteNumber(value) && value > 0 ? round3(value) : undefined
}

function childNodes(source: JsonObject): CanvasNodeJson[] | undefined {
  if (!Array.isArray(source.children) || source.children.length === 0) return undefined
  return source.children.map((child: unknown) => {
    const scrolls = isObject(child) && child.type === 'text' && isFiniteNumber(child.scroll_speed) && child.scroll_speed > 0
    return director_element_to_canvas(child as DirectorElement, scrolls ? 'scroll_text' : undefined)
  })
}

/** The outline: a stroke colour with some non-zero channel, and a positive width. */
export function outline(source: JsonObject, roundWidth: boolean) {
  const colour = source.stroke_color
  const visible = Array.isArray(colour) && colour.some((channel) => isFiniteNumber(channel) && channel !== 0)
  const width = positive(source.stroke_width)
  return {
    stroke: visible ? director_colour_to_css(colour) : undefined,
    strokeWidth: width === undefined ? undefined : roundWidth ? round3(width) : width,
  }
}

function warp(source: JsonObject) {
  const quad = readStrictQuad(source.quad)
  return quad ? { quad } : undefined
}

function cropOf(value: unknown): unknown[] | undefined {
  return Array.isArray(value) ? value.slice(0, 4) : undefined
}

function fontSizeOf(source: JsonObject): number {
  return round3(numberOr(source.font_size, 32))
}

function textSize(source: JsonObject, scrolling: boolean) {
  if (!scrolling) return { width: positive(source.width), height: positive(source.height) }
  const text = typeof source.text === 'string' ? source.text : ''
  const fontSize = fontSizeOf(source)
  return {
    width: round3(Math.max(1, numberOr(source.width, Array.from(text).length * fontSize * 0.6))),
    height: round3(Math.max(1, numberOr(source.height, fontSize * 1.2))),
  }
}

/** The background box of a text: the console's bg_color (or its gradient) and padding. */
export function textBackground(source: JsonObject) {
  const colour = source.bg_color
  if (!Array.isArray(colour) || colour.length < 4 || !(numberOr(colour[3], 0) > 0)) return {}
  const pad = Array.isArray(source.bg_pad) && source.bg_pad.length === 4 ? source.bg_pad : undefined
  return {
    boxStyle: { fill: director_gradient_to_fill(source.bg_gradient) ?? director_colour_to_css(colour) },
    padding: pad?.map((entry: unknown) => round3(numberOr(entry, 0))),
  }
}

function textKeys(source: JsonObject) {
  const letterSpacing = source.letter_spacing
  return {
    text: typeof source.text === 'string' ? source.text : source.text == null ? '' : String(source.text),
    fontSize: fontSizeOf(source),
    fontFamily: isNonEmptyText(source.font_family) ? source.font_family : 'sans-serif',
    fill: director_gradient_to_fill(source.fill_gradient) ?? director_colour_to_css(source.color),
    letterSpacing: isFiniteNumber(letterSpacing) && letterSpacing !== 0 ? round3(letterSpacing) : undefined,
    ...textBackground(source),
    ...outline(source, true),
  }
}

function videoKeys(source: JsonObject, kind: string) {
  const deviceIndex = isFiniteNumber(source.device_index) && source.device_index >= 0 ? source.device_index : undefined
  const deviceId = isNonEmptyText(source.device_id) ? source.device_id : undefined
  const isStream = deviceId?.startsWith('stream:') === true && isNonEmptyText(source.url)
  const hasAudio = kind === 'remote_camera' || kind === 'market_camera'
  const number = (value: unknown) => (isFiniteNumber(value) ? value : undefined)
  return {
    width: source.w,
    height: source.h,
    crop: cropOf(source.crop),
    slot: deviceIndex === undefined ? undefined : number(source.slot),
    deviceIndex,
    deviceW: deviceIndex === undefined ? undefined : number(source.device_w),
    deviceH: deviceIndex === undefined ? undefined : number(source.device_h),
    deviceFps: deviceIndex === undefined ? undefined : number(source.device_fps),
    deviceId,
    streamUrl: isStream ? source.url : undefined,
    streamType: isStream ? 'hls' : undefined,
    plazaId: kind === 'market_camera' && isFiniteNumber(source.plaza_id) && source.plaza_id > 0 ? source.plaza_id : undefined,
    volume: hasAudio ? round3(numberOr(source.volume, 100)) : undefined,
    muted: hasAudio ? source.muted === true : undefined,
    cornerRadius: positive(source.corner_radius),
    ...outline(source, true),
  }
}
