// Where a toast shows: at the top of the window, as the component kit places it, except in a narrow window
// (the sign-in window), where the top holds the page's subtitle and title: there it shows near the bottom,
// over the free space above the version line.
import type { MessageOptions } from 'tdesign-vue-next'

export const toastShownForMs = 3000
export const narrowWindowWidth = 480

export function toastOptions(text: string, windowWidth: number, centred = false): MessageOptions {
  // A toast that answers a press on the buttons under the scorer's hand shows in the middle, where the eye is.
  if (centred) return { content: text, duration: toastShownForMs, placement: 'center' }
  if (windowWidth > narrowWindowWidth) return { content: text, duration: toastShownForMs }
  return { content: text, duration: toastShownForMs, placement: 'bottom', offset: [0, -24] }
}
