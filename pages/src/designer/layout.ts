// The widths of the designer's three columns: layers, canvas and properties.

export const LAYOUT_KEY = 'material-designer:layout-ratios'
export const MIN_PANEL = 240
export const DIVIDER = 10

export interface PanelWidths {
  left: number
  right: number
}

export interface LayoutRatios {
  left: number
  right: number
}

/** Stored fractions when all three parts still get their minimum, else the defaults. */
export function panelWidths(body: number, stored: LayoutRatios | null): PanelWidths {
  if (stored) {
    const left = Math.round(stored.left * body)
    const right = Math.round(stored.right * body)
    if (left >= MIN_PANEL && right >= MIN_PANEL && body - left - right - 2 * DIVIDER >= MIN_PANEL) return { left, right }
  }
  return { left: Math.max(MIN_PANEL, Math.round(body * 0.2)), right: Math.max(MIN_PANEL, Math.round(body * 0.28)) }
}

/** A divider drag: the panel keeps its minimum and the centre keeps its own. */
export function dragPanel(body: number, widths: PanelWidths, side: 'left' | 'right', wanted: number): PanelWidths {
  const other = side === 'left' ? widths.right : widths.left
  const most = Math.max(MIN_PANEL, body - other - 2 * DIVIDER - MIN_PANEL)
  const width = Math.round(Math.min(most, Math.max(MIN_PANEL, wanted)))
  return side === 'left' ? { left: width, right: widths.right } : { left: widths.left, right: width }
}

export function parseRatios(text: string | null): LayoutRatios | null {
  if (!text) return null
  try {
    const value = JSON.parse(text) as Partial<LayoutRatios>
    const ok = (n: unknown) => typeof n === 'number' && Number.isFinite(n) && n > 0 && n < 1
    return ok(value.left) && ok(value.right) ? { left: value.left!, right: value.right! } : null
  } catch {
    return null
  }
}

/** The canvas fit: the ruler band and padding around the design surface. */
export function fitView(viewWidth: number, viewHeight: number, canvasWidth: number, canvasHeight: number) {
  const r = 20
  const p = 40
  const scale = Math.min((viewWidth - r - 2 * p) / canvasWidth, (viewHeight - r - 2 * p) / canvasHeight)
  if (!(scale > 0)) return null
  return {
    scale,
    x: r + (viewWidth - r - canvasWidth * scale) / 2,
    y: r + (viewHeight - r - canvasHeight * scale) / 2,
  }
}
