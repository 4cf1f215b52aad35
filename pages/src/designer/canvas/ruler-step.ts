// The distance between labelled ruler ticks, in canvas pixels: 1, 2 or 5 times a power of ten, the
// smallest that leaves at least 50 screen pixels between labels at the view's scale.
const MIN_GAP = 50

export function rulerStep(scale: number): number {
  const least = MIN_GAP / (scale > 0 && Number.isFinite(scale) ? scale : 1)
  let power = Math.pow(10, Math.floor(Math.log10(least)))
  for (;;) {
    for (const factor of [1, 2, 5]) {
      if (factor * power >= least - 1e-9) return factor * power
    }
    power *= 10
  }
}
