// The videos the phone watches: the small black placeholder and the shown window or screen, fed with the
// captured frames.
import FrameWorker from './frame-worker?worker&inline'

export interface VideoSource {
  stream: MediaStream
  /** Turns one captured frame (base64 JPEG) into the video's next picture; fails when it cannot be decoded. */
  show(frame: string): Promise<void>
  /** Stops the stream's tracks and any work behind them. */
  stop(): void
}

export interface RemoteMedia {
  placeholder(): VideoSource
  shownSource(): VideoSource
}

const SHOWN_WIDTH = 1920
const SHOWN_HEIGHT = 1080

// A canvas stream sends a frame only after something was drawn: an undrawn canvas sent none at all, so
// the black is painted at once, and the placeholder, which nothing else draws on, again every second.
function canvasSource(width: number, height: number, fps: number, repaintMs: number | null): VideoSource {
  const canvas = document.createElement('canvas')
  canvas.width = width
  canvas.height = height
  const context = canvas.getContext('2d')
  const paintBlack = (): void => {
    if (!context) return
    context.fillStyle = '#000'
    context.fillRect(0, 0, canvas.width, canvas.height)
  }
  paintBlack()
  const stream = canvas.captureStream(fps)
  const timer = repaintMs === null ? null : setInterval(paintBlack, repaintMs)
  return {
    stream,
    // Only where the engine cannot build a track from a worker: decoding here costs the main thread.
    async show(frame) {
      const image = new Image()
      image.src = `data:image/jpeg;base64,${frame}`
      await image.decode()
      if (!context) return
      if (canvas.width !== image.naturalWidth || canvas.height !== image.naturalHeight) {
        canvas.width = image.naturalWidth
        canvas.height = image.naturalHeight
      }
      context.drawImage(image, 0, 0)
    },
    stop() {
      if (timer !== null) clearInterval(timer)
      for (const track of stream.getTracks()) track.stop()
    },
  }
}

interface TrackGenerator extends MediaStreamTrack {
  writable: WritableStream<VideoFrame>
}
type TrackGeneratorCtor = new (init: { kind: 'video' }) => TrackGenerator

function trackGenerator(): TrackGeneratorCtor | null {
  const found = (globalThis as { MediaStreamTrackGenerator?: TrackGeneratorCtor }).MediaStreamTrackGenerator
  return found && typeof VideoFrame === 'function' && typeof OffscreenCanvas === 'function' ? found : null
}

// The shown source's video, decoded and written by a worker: the main thread only passes the text on.
function workerSource(Generator: TrackGeneratorCtor): VideoSource {
  const track = new Generator({ kind: 'video' })
  const stream = new MediaStream([track])
  const worker = new FrameWorker()
  const waiting = new Map<number, { resolve: () => void; reject: (reason: Error) => void }>()
  let nextId = 0
  let broken = false
  const failAll = (): void => {
    for (const entry of waiting.values()) entry.reject(new Error('frame not decoded'))
    waiting.clear()
  }
  // A worker that could not start or died answers nothing: no frame may wait for it for ever.
  worker.onerror = () => {
    broken = true
    failAll()
  }
  worker.onmessage = (event: MessageEvent<{ type: string; id: number }>) => {
    const entry = waiting.get(event.data.id)
    if (!entry) return
    waiting.delete(event.data.id)
    if (event.data.type === 'done') entry.resolve()
    else entry.reject(new Error('frame not decoded'))
  }
  worker.postMessage({ type: 'attach', writable: track.writable, width: SHOWN_WIDTH, height: SHOWN_HEIGHT }, [
    track.writable as unknown as Transferable,
  ])
  return {
    stream,
    show(frame) {
      if (broken) return Promise.reject(new Error('frame not decoded'))
      return new Promise((resolve, reject) => {
        const id = ++nextId
        waiting.set(id, { resolve, reject })
        worker.postMessage({ type: 'frame', id, frame })
      })
    },
    stop() {
      track.stop()
      worker.terminate()
      failAll()
    },
  }
}

export const browserMedia: RemoteMedia = {
  placeholder: () => canvasSource(160, 90, 1, 1000),
  shownSource: () => {
    const Generator = trackGenerator()
    if (Generator) {
      try {
        return workerSource(Generator)
      } catch {
        // No worker here: the canvas below still shows the source.
      }
    }
    return canvasSource(SHOWN_WIDTH, SHOWN_HEIGHT, 15, null)
  },
}
