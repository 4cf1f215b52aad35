// Paging of a card grid: slices for lists held in memory and the pager's page buttons.
export const cardsPerPage = 8
export const maxPageButtons = 5

export function pageCount(total: number, size = cardsPerPage): number {
  if (!(total > 0) || !(size > 0)) return 1
  return Math.ceil(total / size)
}

// A page outside 1..pageCount is brought back inside it, so a shrinking list never shows an empty page.
export function clampPage(page: number, total: number, size = cardsPerPage): number {
  const last = pageCount(total, size)
  if (!Number.isFinite(page) || page < 1) return 1
  return Math.min(Math.floor(page), last)
}

export function pageSlice<T>(items: readonly T[], page: number, size = cardsPerPage): T[] {
  const current = clampPage(page, items.length, size)
  return items.slice((current - 1) * size, current * size)
}

// The numbered buttons: at most `max`, a window around the current page that stays inside 1..last.
export function pagerButtons(current: number, last: number, max = maxPageButtons): number[] {
  const pages = Math.max(1, Math.floor(last))
  const count = Math.min(pages, Math.max(1, max))
  const page = Math.min(Math.max(1, Math.floor(current)), pages)
  let first = page - Math.floor((count - 1) / 2)
  first = Math.max(1, Math.min(first, pages - count + 1))
  return Array.from({ length: count }, (_, index) => first + index)
}

// The page-jump box: a whole number inside the range, anything else leaves the page as it is.
export function jumpTarget(text: string, current: number, last: number): number {
  const trimmed = text.trim()
  if (!/^\d+$/.test(trimmed)) return current
  const page = Number(trimmed)
  if (page < 1 || page > last) return current
  return page
}
