// How a cloud request leaves the page: through the host's HTTP client, since the web view's own fetch from
// our origin cannot read cross-origin replies. Tests hand the client a fake transport instead.
import { httpCancel, httpFetch } from '@/bridge'
import { base64ToBytes, bytesToBase64 } from './bytes'

export interface TransportRequest {
  id: number
  method: string
  url: string
  headers: Record<string, string>
  body: Uint8Array | null
}

export interface TransportReply {
  status: number
  url: string
  // Names in lower case; repeated headers joined with ", ".
  headers: Record<string, string>
  body: Uint8Array
}

export interface CloudTransport {
  // Resolves with any reply the server gave, whatever its status; rejects when there was none.
  send(request: TransportRequest): Promise<TransportReply>
  // Stops a request still under way; its send then rejects.
  cancel(id: number): void
}

export function joinHeaders(pairs: Array<[string, string]>): Record<string, string> {
  const joined: Record<string, string> = {}
  for (const [name, value] of pairs) {
    const key = name.toLowerCase()
    joined[key] = key in joined ? `${joined[key]}, ${value}` : value
  }
  return joined
}

export const hostTransport: CloudTransport = {
  async send(request) {
    const reply = await httpFetch({
      id: request.id,
      method: request.method,
      url: request.url,
      headers: Object.entries(request.headers),
      body: request.body ? bytesToBase64(request.body) : null,
    })
    return { status: reply.status, url: reply.url, headers: joinHeaders(reply.headers), body: base64ToBytes(reply.body) }
  },
  cancel(id) {
    httpCancel(id).catch(() => undefined)
  },
}
