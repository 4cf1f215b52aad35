import { colour_to_css } from './colour'
import { isGradientEnd } from './gradient'
import { isFiniteNumber, isObject } from './numbers'
import type { IImagePaintMode } from 'leafer-ui'
import type { CanvasFill, CanvasImageFill, Fill, GradientFill } from './types'

export const TRANSPARENT_FILL: Readonly<Fill> = { type: 'solid', color: 'rgba(0,0,0,0)' }
const BLACK_FILL: Readonly<Fill> = { type: 'solid', color: '#000000' }

/** A canvas node's fill as a document fill. */
export function canvasFillToDoc(fill: unknown): Fill {
  if (fill === undefined || fill === null || fill === '') return { ...TRANSPARENT_FILL }
  if (typeof fill === 'string') return { type: 'solid', color: fill }
  if (!isObject(fill)) return { ...BLACK_FILL }
  switch (fill.type) {
    case 'solid':
      return { type: 'solid', color: fill.color === undefined ? '#000000' : colour_to_css(fill.color) }
    case 'linear':
    case 'radial':
      return gradientWithCssStops(fill, fill.type)
    case 'image': {
      const image: Fill = {
        type: 'image',
        url: typeof fill.url === 'string' ? fill.url : '',
        mode: typeof fill.mode === 'string' ? fill.mode : 'cover',
      }
      if (isFiniteNumber(fill.opacity)) image.opacity = fill.opacity
      return image
    }
    default:
      return { ...BLACK_FILL }
  }
}

function gradientWithCssStops(fill: Record<string, unknown>, type: 'linear' | 'radial'): GradientFill {
  const stops = Array.isArray(fill.stops) ? fill.stops : []
  const gradient: GradientFill = {
    type,
    from: isGradientEnd(fill.from) ? fill.from : 'left',
    to: isGradientEnd(fill.to) ? fill.to : 'right',
    stops: stops.map((stop: unknown) => {
      const { offset, color } = isObject(stop) ? stop : {}
      return { offset: isFiniteNumber(offset) ? offset : 0, color: colour_to_css(color) }
    }),
  }
  if (isFiniteNumber(fill.opacity)) gradient.opacity = fill.opacity
  return gradient
}

/** A document fill as a canvas fill; undefined when the fill is of no known type. */
export function docFillToCanvas(fill: unknown): CanvasFill | undefined {
  if (typeof fill === 'string') return fill
  if (!isObject(fill)) return undefined
  switch (fill.type) {
    case 'solid':
      return colour_to_css(fill.color)
    case 'linear':
    case 'radial':
      return gradientWithCssStops(fill, fill.type)
    case 'image': {
      const image: CanvasImageFill = {
        type: 'image',
        url: typeof fill.url === 'string' ? fill.url : '',
        mode: (typeof fill.mode === 'string' ? fill.mode : 'cover') as IImagePaintMode,
      }
      if (isFiniteNumber(fill.opacity)) image.opacity = fill.opacity
      return image
    }
    default:
      return undefined
  }
}
