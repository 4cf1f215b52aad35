// Turning a request body into the exact bytes to send and a reply's bytes into what callers read: a text is
// sent as it is (never JSON-encoded again under the JSON content type), a typed array as the range it views
// (never its whole backing buffer).
import { concatBytes, utf8Decode, utf8Encode } from './bytes'

export interface EncodedBody {
  bytes: Uint8Array | null
  contentType?: string // replaces the request's content type when set
}

function viewBytes(view: ArrayBufferView): Uint8Array {
  // A copy of exactly the viewed range, never the whole buffer behind it.
  return new Uint8Array(view.buffer.slice(view.byteOffset, view.byteOffset + view.byteLength) as ArrayBuffer)
}

export async function encodeBody(data: unknown): Promise<EncodedBody> {
  if (data === undefined || data === null) return { bytes: null }
  if (typeof data === 'string') return { bytes: utf8Encode(data) }
  if (data instanceof ArrayBuffer) return { bytes: new Uint8Array(data.slice(0)) }
  if (ArrayBuffer.isView(data)) return { bytes: viewBytes(data) }
  if (typeof URLSearchParams !== 'undefined' && data instanceof URLSearchParams) {
    return { bytes: utf8Encode(data.toString()), contentType: 'application/x-www-form-urlencoded;charset=UTF-8' }
  }
  if (typeof FormData !== 'undefined' && data instanceof FormData) {
    // The engine writes the multipart body and its boundary, escaping file names as browsers do.
    const response = new Response(data)
    const bytes = new Uint8Array(await response.arrayBuffer())
    return { bytes, contentType: response.headers.get('content-type') ?? undefined }
  }
  if (typeof Blob !== 'undefined' && data instanceof Blob) {
    return { bytes: new Uint8Array(await data.arrayBuffer()), contentType: data.type || undefined }
  }
  return { bytes: utf8Encode(JSON.stringify(data)) }
}

// JSON when the text is JSON, else the text itself.
export function decodeReplyBody(bytes: Uint8Array): unknown {
  const text = utf8Decode(bytes)
  if (text.trim() === '') return text
  try {
    return JSON.parse(text)
  } catch {
    return text
  }
}

export interface MultipartFile {
  name?: string
  type?: string
  arrayBuffer(): Promise<ArrayBuffer>
}

export function multipartBoundary(now: number = Date.now(), random: number = Math.random()): string {
  return `----VelkoBoundary${now.toString(16)}${random.toString(16).slice(2)}`
}

// Quotes, CR and LF would end the header field early.
export function cleanFileName(name: string): string {
  return name.replace(/["\r\n]/g, '_')
}

export async function multipartBody(
  boundary: string,
  fieldName: string,
  file: MultipartFile,
  fields: Record<string, string | number> = {},
): Promise<Uint8Array> {
  let head = ''
  for (const [name, value] of Object.entries(fields)) {
    head += `--${boundary}\r\nContent-Disposition: form-data; name="${cleanFileName(name)}"\r\n\r\n${value}\r\n`
  }
  const fileName = cleanFileName(file.name ?? 'file')
  head +=
    `--${boundary}\r\nContent-Disposition: form-data; name="${cleanFileName(fieldName)}"; filename="${fileName}"\r\n` +
    `Content-Type: ${file.type || 'application/octet-stream'}\r\n\r\n`
  const tail = `\r\n--${boundary}--\r\n`
  return concatBytes([utf8Encode(head), new Uint8Array(await file.arrayBuffer()), utf8Encode(tail)])
}
