// How far one wheel event zooms the canvas. A notch of a plain mouse wheel is 60 pixels of delta here and
// 100 on Windows; a touchpad or a fine-grained wheel sends runs of small deltas. The zoom follows the
// delta continuously, so a notch is one designer's step (about 12 % here, 21 % on Windows) and small
// deltas zoom smoothly; zooming in and back out by the same delta returns to the same scale.

/** Pixels of wheel delta that double (or halve) the scale. */
export const WHEEL_DOUBLING_DELTA = 360

/** The scale factor for one wheel event: above 1 zooms in (the wheel turned away from the user). */
export function wheelZoomScale(deltaY: number, deltaX = 0): number {
  const delta = deltaY || deltaX
  if (!Number.isFinite(delta) || delta === 0) return 1
  // A burst the engine merged into one event zooms at most twofold, as a fast spin is not a jump.
  const capped = Math.max(-WHEEL_DOUBLING_DELTA, Math.min(WHEEL_DOUBLING_DELTA, delta))
  return 2 ** (-capped / WHEEL_DOUBLING_DELTA)
}
