// Addresses that reach the console from outside (a phone's room message, a cloud reply) name what its
// player pulls or its encoder pushes. Only the stream schemes the console speaks are passed on: a "file:"
// or "javascript:" address, or text that is no address at all, would be opened by whatever the console
// hands it to. Hand-parsed, because the engine's URL parser leaves the host of "rtmp:" and "srt:" empty.

const streamSchemes = new Set(['http', 'https', 'rtmp', 'rtmps', 'srt', 'rtsp'])

// A host name or IPv4 address, or an IPv6 address in brackets.
const hostPattern = '(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*|\\[[0-9A-Fa-f:.]+\\])'
const addressPattern = new RegExp(`^([A-Za-z][A-Za-z0-9+.-]*)://(?:[^@/?#]*@)?(${hostPattern})(?::(\\d{1,5}))?(?:[/?#].*)?$`)
const hostPortPattern = new RegExp(`^(${hostPattern}):(\\d{1,5})$`)

/**
 * Longer than any address a stream server hands out, signed query included: a longer text is no address
 * the console should be given, and each further copy of it (actions, log lines) costs for nothing.
 */
export const streamAddressMaxLength = 4096

const tooLong = (text: string) => text.length > streamAddressMaxLength

/** Spaces and control characters would be read differently by each program that parses the text. */
// eslint-disable-next-line no-control-regex -- control characters are what this looks for
const hasControlOrSpace = (text: string) => /[\u0000-\u0020\u007f-\u009f]/.test(text)

const validPort = (digits: string | undefined) => digits === undefined || (Number(digits) >= 1 && Number(digits) <= 65535)

/** An http(s), rtmp(s), srt or rtsp address with a host, of a sane length. */
export function isStreamAddress(text: string): boolean {
  if (!text || tooLong(text) || hasControlOrSpace(text)) return false
  const match = addressPattern.exec(text)
  return !!match && streamSchemes.has(match[1].toLowerCase()) && validPort(match[3])
}

/** A phone's SRT address: `host:port`, or an srt address. */
export function isSrtPeerAddress(text: string): boolean {
  if (!text || tooLong(text) || hasControlOrSpace(text)) return false
  const match = hostPortPattern.exec(text)
  if (match) return validPort(match[2])
  return isStreamAddress(text) && /^srt:/i.test(text)
}

/** What a refused address is logged as: short, on one line. */
export function refusedAddressLine(what: string, address: string): string {
  const characters = Array.from(address)
  const shown = JSON.stringify(characters.length > 120 ? `${characters.slice(0, 120).join('')}…` : address)
  const reason = tooLong(address) ? `is ${address.length} characters long, over ${streamAddressMaxLength}` : 'is not a stream address'
  return `[live] refused ${what}: ${shown} ${reason}`
}
