// Where a toast shows: at the top of the window, as the component kit places it, except in a narrow window
// (the sign-in window), where the top holds the page's subtitle and title: there it shows near the bottom,
// over the free space above the version line.
import type { MessageOptions } from 'tdesign-vue-next'

export const toastShownForMs = 3000
export const narrowWindowWidth = 480
// How far below the window's top the kit shows a toast placed at the top.
export const kitToastTop = 32
const gapBelowControls = 8

// Every toast lets the pointer through, in every window: the kit holds a hovered toast on screen, and one
// held over the page's controls (a tab, a button under the window's top) would take every click meant for
// them while the user goes on working.
const passClicks = { pointerEvents: 'none' } as const

// `clearBelow` is where controls at the top of the page end (the hall's tab strip), 0 when the page has none:
// the toast then shows below them.
export function toastOptions(text: string, windowWidth: number, centred = false, clearBelow = 0): MessageOptions {
  const base = { content: text, duration: toastShownForMs, style: passClicks }
  // A toast that answers a press on the buttons under the scorer's hand shows in the middle, where the eye is.
  if (centred) return { ...base, placement: 'center' }
  if (windowWidth <= narrowWindowWidth) return { ...base, placement: 'bottom', offset: [0, -24] }
  if (clearBelow <= 0) return base
  return { ...base, offset: [0, Math.max(0, Math.ceil(clearBelow) + gapBelowControls - kitToastTop)] }
}
