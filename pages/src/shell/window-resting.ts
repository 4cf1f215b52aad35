// Whether nobody can see this window: the host marks the document element while the window is parked
// off-screen (hidden) or minimised, and unmarks it when the window shows again. Decorative animations pause
// while it rests: CSS animations through base.css, script-driven ones by asking here. Scripts keep running.
export const restingAttribute = 'data-velko-resting'

export function isWindowResting(doc: Document = document): boolean {
  return doc.documentElement.hasAttribute(restingAttribute) || doc.visibilityState === 'hidden'
}

// Calls `handler` with the new state whenever the host's mark or the page's visibility changes; returns a
// function that stops watching.
export function onWindowRestingChange(handler: (resting: boolean) => void, doc: Document = document): () => void {
  let last = isWindowResting(doc)
  const check = () => {
    const now = isWindowResting(doc)
    if (now === last) return
    last = now
    handler(now)
  }
  const observer = new MutationObserver(check)
  observer.observe(doc.documentElement, { attributes: true, attributeFilter: [restingAttribute] })
  doc.addEventListener('visibilitychange', check)
  return () => {
    observer.disconnect()
    doc.removeEventListener('visibilitychange', check)
  }
}
