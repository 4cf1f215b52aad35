// Align and distribute: how far each selected element moves, from its bounds in tree coordinates.

export interface Bounds {
  x: number
  y: number
  width: number
  height: number
}

export type AlignMode = 'left' | 'hcenter' | 'right' | 'top' | 'vcenter' | 'bottom'
export type DistributeMode = 'horizontal' | 'vertical'

export interface Shift {
  dx: number
  dy: number
}

export function alignShifts(all: readonly Bounds[], mode: AlignMode): Shift[] {
  if (all.length < 2) return all.map(() => ({ dx: 0, dy: 0 }))
  const left = Math.min(...all.map((b) => b.x))
  const top = Math.min(...all.map((b) => b.y))
  const right = Math.max(...all.map((b) => b.x + b.width))
  const bottom = Math.max(...all.map((b) => b.y + b.height))
  return all.map((b) => {
    switch (mode) {
      case 'left':
        return { dx: left - b.x, dy: 0 }
      case 'hcenter':
        return { dx: (left + right) / 2 - (b.x + b.width / 2), dy: 0 }
      case 'right':
        return { dx: right - (b.x + b.width), dy: 0 }
      case 'top':
        return { dx: 0, dy: top - b.y }
      case 'vcenter':
        return { dx: 0, dy: (top + bottom) / 2 - (b.y + b.height / 2) }
      default:
        return { dx: 0, dy: bottom - (b.y + b.height) }
    }
  })
}

export function distributeShifts(all: readonly Bounds[], mode: DistributeMode): Shift[] {
  const out = all.map(() => ({ dx: 0, dy: 0 }))
  if (all.length < 3) return out
  const horizontal = mode === 'horizontal'
  const start = (b: Bounds) => (horizontal ? b.x : b.y)
  const size = (b: Bounds) => (horizontal ? b.width : b.height)
  const order = all.map((_, i) => i).sort((a, b) => start(all[a]) - start(all[b]))
  const first = all[order[0]]
  const last = all[order[order.length - 1]]
  const span = start(last) + size(last) - start(first)
  const gap = (span - order.reduce((sum, i) => sum + size(all[i]), 0)) / (order.length - 1)
  let at = start(first)
  for (const i of order) {
    const move = at - start(all[i])
    out[i] = horizontal ? { dx: move, dy: 0 } : { dx: 0, dy: move }
    at += size(all[i]) + gap
  }
  return out
}
