// An 11-digit phone number shown with its middle five digits hidden; anything else as it is.
export function maskPhone(text?: string | null): string {
  if (!text) return ''
  return /^\d{11}$/.test(text) ? `${text.slice(0, 3)}*****${text.slice(8)}` : text
}
