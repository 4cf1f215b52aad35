// Images inside scene documents travel as inline data URLs, so the console never needs the cloud.
// Each address is fetched once; the cache keeps recent images up to a total size and shares fetches that
// are still running, and an image too large to inline keeps its address.
import type { ImageFetchReply } from './deps'
import { isRecord } from './types'

/** A file address from the cloud: absolute addresses stay, relative ones go under the file origin. */
export function resolveFileAddress(address: unknown, fileOrigin: string): string | undefined {
  if (typeof address !== 'string' || address === '') return undefined
  if (/^(https?:\/\/|\/\/|data:image\/)/i.test(address)) return address.startsWith('//') ? `https:${address}` : address
  const origin = fileOrigin.replace(/\/+$/, '')
  return address.startsWith('/') ? origin + address : `${origin}/${address}`
}

const typesByExtension: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
  svg: 'image/svg+xml',
  bmp: 'image/bmp',
  ico: 'image/x-icon',
  avif: 'image/avif',
}

export function imageTypeOf(address: string, contentType: string | undefined): string {
  const declared = (contentType ?? '').split(';')[0].trim()
  if (declared) return declared
  const path = address.split(/[?#]/)[0]
  const extension = path.slice(path.lastIndexOf('.') + 1).toLowerCase()
  return typesByExtension[extension] ?? 'application/octet-stream'
}

/** Base64 of bytes, built in slices so large images never overflow the call stack. */
export function bytesToBase64(bytes: Uint8Array): string {
  const slice = 32768
  let binary = ''
  for (let offset = 0; offset < bytes.length; offset += slice) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + slice))
  }
  return btoa(binary)
}

export interface ImageInlinerOptions {
  fetchImage(url: string): Promise<ImageFetchReply>
  maxImageBytes: number
  maxTotalBytes: number
}

export interface ImageInliner {
  inline(address: string): Promise<string>
  /** Bytes of data URLs held now; for tests and diagnostics. */
  cachedBytes(): number
}

export function createImageInliner(options: ImageInlinerOptions): ImageInliner {
  // A Map iterates in insertion order: re-inserting on use keeps the least recently used first.
  const cache = new Map<string, string>()
  const inFlight = new Map<string, Promise<string>>()
  // An image over the per-image cap stays over it: every scene build would fetch its bytes again only to
  // throw them away. A failed fetch is not remembered; the network may be back by the next build.
  const tooLarge = new Set<string>()
  let total = 0

  function remember(address: string, dataUrl: string): void {
    if (dataUrl.length > options.maxTotalBytes) return
    total += dataUrl.length
    cache.set(address, dataUrl)
    for (const [oldest, value] of cache) {
      if (total <= options.maxTotalBytes) break
      cache.delete(oldest)
      total -= value.length
    }
  }

  async function fetchOnce(address: string): Promise<string> {
    try {
      const reply = await options.fetchImage(address)
      if (!reply.ok) return address
      if (reply.byteLength > options.maxImageBytes) {
        tooLarge.add(address)
        return address
      }
      const dataUrl = `data:${imageTypeOf(address, reply.contentType)};base64,${reply.base64}`
      remember(address, dataUrl)
      return dataUrl
    } catch {
      return address
    }
  }

  return {
    async inline(address: string): Promise<string> {
      if (!/^https?:/i.test(address) || tooLarge.has(address)) return address
      const cached = cache.get(address)
      if (cached !== undefined) {
        cache.delete(address)
        cache.set(address, cached)
        return cached
      }
      let pending = inFlight.get(address)
      if (!pending) {
        pending = fetchOnce(address).finally(() => inFlight.delete(address))
        inFlight.set(address, pending)
      }
      return pending
    },
    cachedBytes: () => total,
  }
}

/**
 * A copy of the document with every image and SVG address and every image fill inlined.
 * Elements and fills name their picture the same way: an object of type "image" or "svg" with a `url`.
 */
export async function inlineDocImages<T>(doc: T, inliner: ImageInliner): Promise<T> {
  async function walk(value: unknown): Promise<unknown> {
    if (Array.isArray(value)) return Promise.all(value.map(walk))
    if (!isRecord(value)) return value
    const out: Record<string, unknown> = {}
    const entries = Object.entries(value)
    const walked = await Promise.all(entries.map(([, child]) => walk(child)))
    // Defined, not assigned: a "__proto__" key stays a plain member instead of changing the copy's prototype.
    entries.forEach(([key], index) =>
      Object.defineProperty(out, key, { value: walked[index], enumerable: true, writable: true, configurable: true }),
    )
    if ((value.type === 'image' || value.type === 'svg') && typeof value.url === 'string' && value.url !== '') {
      out.url = await inliner.inline(value.url)
    }
    return out
  }
  return (await walk(doc)) as T
}
