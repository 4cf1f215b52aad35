import type { IUIJSONData } from 'leafer-ui'
import { describe, expectTypeOf, it } from 'vitest'
import type { CanvasNodeJson } from './types'

// These checks are about types: Vitest's type-check run (and the page build's vue-tsc) fails when the
// canvas node JSON drifts from the canvas library's own node JSON.

/** The keys a type names, without its index signature. */
type KnownKeys<T> = keyof { [K in keyof T as string extends K ? never : number extends K ? never : K]: T[K] }
type SharedKeys = KnownKeys<CanvasNodeJson> & KnownKeys<IUIJSONData>

/** Keys whose values the library would not accept. */
type Mismatched = {
  [K in SharedKeys]-?: Exclude<CanvasNodeJson[K], undefined> extends IUIJSONData[K] ? never : K
}[SharedKeys]

/** Keys of our own: text scrolling and the director's video areas, which the library does not draw. */
type OwnKeys = Exclude<KnownKeys<CanvasNodeJson>, KnownKeys<IUIJSONData>>

describe('canvas node JSON', () => {
  it('gives every key the library knows a value the library accepts', () => {
    expectTypeOf<Mismatched>().toEqualTypeOf<never>()
  })

  it('adds only the scrolling and video keys to the library node', () => {
    expectTypeOf<OwnKeys>().toEqualTypeOf<
      | 'scrollSpeed'
      | 'slot'
      | 'deviceIndex'
      | 'deviceW'
      | 'deviceH'
      | 'deviceFps'
      | 'deviceId'
      | 'crop'
      | 'streamUrl'
      | 'streamType'
      | 'plazaId'
      | 'volume'
      | 'muted'
    >()
  })

  it('is accepted where the library takes node JSON', () => {
    expectTypeOf<Omit<CanvasNodeJson, OwnKeys>>().toMatchTypeOf<IUIJSONData>()
  })
})
