// Turns captured JPEG frames into the frames of the shown-source video track, away from the page's main
// thread: decoding a 1080p JPEG there took 40-50 ms twice a frame and stalled the page. The page hands over
// the track's writable end once, then one frame at a time (it keeps only the newest waiting); each is
// answered "done" with its size or "failed".

interface FrameWriter {
  write(frame: VideoFrame): Promise<void>
  close(): Promise<void>
}

type Incoming =
  | { type: 'attach'; writable: { getWriter(): FrameWriter }; width: number; height: number }
  | { type: 'frame'; id: number; frame: string }

interface WorkerScope {
  onmessage: ((event: MessageEvent<Incoming>) => void) | null
  postMessage(message: unknown): void
}

function base64ToBytes(base64: string): Uint8Array<ArrayBuffer> {
  const binary = atob(base64)
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
  return bytes
}

const scope = self as unknown as WorkerScope
let writer: FrameWriter | null = null
// Frame times in microseconds from the worker's start; the track only needs them to increase.
const stamp = (): number => Math.round(performance.now() * 1000)

async function writeBlack(width: number, height: number): Promise<void> {
  if (!writer) return
  const canvas = new OffscreenCanvas(width, height)
  const context = canvas.getContext('2d')
  if (context) {
    context.fillStyle = '#000'
    context.fillRect(0, 0, width, height)
  }
  await writer.write(new VideoFrame(canvas, { timestamp: stamp() }))
}

async function writeFrame(base64: string): Promise<{ width: number; height: number }> {
  if (!writer) throw new Error('no track')
  const bytes = base64ToBytes(base64)
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }))
  const size = { width: bitmap.width, height: bitmap.height }
  const frame = new VideoFrame(bitmap, { timestamp: stamp() })
  bitmap.close()
  await writer.write(frame)
  return size
}

scope.onmessage = (event) => {
  const message = event.data
  if (message.type === 'attach') {
    writer = message.writable.getWriter()
    // The track sends nothing until a frame is written: black until the first capture arrives.
    writeBlack(message.width, message.height).catch(() => undefined)
    return
  }
  writeFrame(message.frame).then(
    (size) => scope.postMessage({ type: 'done', id: message.id, ...size }),
    () => scope.postMessage({ type: 'failed', id: message.id }),
  )
}
