// Two skew handles on the editor's selection box: one above it skews horizontally, one right of it
// skews vertically. The selection box itself stays unskewed so the handles keep their places.
import { Direction9, DragEvent, Rect, type IUI } from 'leafer-ui'
import { EditDataHelper, type Editor } from '@leafer-in/editor'

const SIZE = 10
const GAP = 36

export class SkewHandles {
  private readonly handles: Rect[]

  constructor(
    private readonly editor: Editor,
    colour: string,
  ) {
    const box = editor.editBox
    const cursor = (editor.mergeConfig as { skewCursor?: unknown }).skewCursor
    const make = (direction: number) => {
      const handle = new Rect({
        width: SIZE,
        height: SIZE,
        cornerRadius: SIZE / 2,
        fill: colour,
        stroke: '#ffffff',
        strokeWidth: 1,
        hitRadius: 4,
        cursor: cursor as never,
        editable: false,
      })
      handle.on(DragEvent.DRAG, (event: DragEvent) => this.skew(direction, event))
      box.add(handle)
      return handle
    }
    this.handles = [make(Direction9.top), make(Direction9.right)]
    // The box follows the target on every update: afterwards its skew is undone and the handles placed.
    const update = box.update.bind(box)
    box.update = () => {
      update()
      if (box.skewX || box.skewY) box.set({ skewX: 0, skewY: 0 })
      this.place()
    }
  }

  private place(): void {
    const { width = 0, height = 0 } = this.editor.editBox.rect
    const shown = width >= SIZE || height >= SIZE
    const [horizontal, vertical] = this.handles
    horizontal.set({ x: width / 2 - SIZE / 2, y: -GAP - SIZE / 2, visible: shown })
    vertical.set({ x: width + GAP - SIZE / 2, y: height / 2 - SIZE / 2, visible: shown })
  }

  private skew(direction: number, event: DragEvent): void {
    const target = this.editor.element as IUI | undefined
    if (!target || !this.editor.mergeConfig.skewable) return
    const around = EditDataHelper.getAround(this.editor.mergeConfig.around as never, event.altKey)
    const { origin, skewX, skewY } = EditDataHelper.getSkewData(target as never, direction, event.getInnerMove(target), around)
    if (skewX || skewY) this.editor.skewOf(origin as never, skewX ?? 0, skewY ?? 0)
  }
}
