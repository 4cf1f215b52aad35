// The canvases whose streams the phone watches: the small black placeholder and the 1920 x 1080 picture of
// the shown window or screen, and the decoder of captured frames.
export interface DecodedFrame {
  width: number
  height: number
  image: CanvasImageSource
}

export interface CanvasSource {
  stream: MediaStream
  /** Draws a decoded frame at 0,0, resizing the canvas to it first when the sizes differ. */
  draw(frame: DecodedFrame): void
  /** Stops the stream's tracks and any redrawing. */
  stop(): void
}

export interface RemoteMedia {
  placeholder(): CanvasSource
  shownSource(): CanvasSource
  decode(dataUrl: string): Promise<DecodedFrame>
}

// A canvas stream sends a frame only after something was drawn: an undrawn canvas sent none at all, so
// the black is painted at once, and the placeholder, which nothing else draws on, again every second.
function canvasSource(width: number, height: number, fps: number, repaintMs: number | null): CanvasSource {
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
    draw(frame) {
      if (!context) return
      if (canvas.width !== frame.width || canvas.height !== frame.height) {
        canvas.width = frame.width
        canvas.height = frame.height
      }
      context.drawImage(frame.image, 0, 0)
    },
    stop() {
      if (timer !== null) clearInterval(timer)
      for (const track of stream.getTracks()) track.stop()
    },
  }
}

export const browserMedia: RemoteMedia = {
  placeholder: () => canvasSource(160, 90, 1, 1000),
  shownSource: () => canvasSource(1920, 1080, 15, null),
  async decode(dataUrl) {
    const image = new Image()
    image.src = dataUrl
    await image.decode()
    return { width: image.naturalWidth, height: image.naturalHeight, image }
  },
}
