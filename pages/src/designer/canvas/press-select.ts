// The press that selects an element moves it. The editor selects on the press and then looks again for
// what lies under the pointer, now among the handles of the box it is building for the new selection,
// which the user has never seen: the rotate zones of that box reach past the element's edges, where a
// press still picks the element, and on a bar pressed at its very middle just after a star was added, one
// of our skew handles answered. Such a press turned or skewed the element the user had only meant to pick
// up. That second look leaves the new box's handles out; a press on what was already selected finds them
// as before.
import { LeafList, PointerEvent, type ILeaf, type IUI } from 'leafer-ui'
import type { DesignCanvas } from './design-canvas'

type Path = { list: ILeaf[]; needUpdate?: boolean; reset(): void; addList(list: ILeaf[]): void }
type PressEvent = { x: number; y: number; path: Path }

/** Every handle of the edit box: all it holds except its frame, which moves the selection. The handles are
 *  boxes themselves, so every node counts, not only the leaves. */
function editBoxHandles(box: ILeaf, frame: ILeaf): ILeaf[] {
  const handles: ILeaf[] = []
  const visit = (node: ILeaf) => {
    for (const child of node.children ?? []) {
      if (child === frame) continue
      handles.push(child)
      visit(child)
    }
  }
  visit(box)
  return handles
}

const sameNodes = (a: readonly IUI[], b: readonly IUI[]) => a.length === b.length && a.every((node, i) => node === b[i])

export function keepPressOnSelected(canvas: DesignCanvas): void {
  const app = canvas.app
  const editor = canvas.editor
  let before: IUI[] | null = null
  // Capture comes before the editor's own listener, which selects on the press; the listener below is added
  // once the editor has added its own, so that it runs after the selection.
  app.on(PointerEvent.BEFORE_DOWN, () => (before = editor.list.slice()), true)
  editor.waitLeafer(() =>
    app.on(PointerEvent.BEFORE_DOWN, (event: PressEvent) => {
      const was = before
      before = null
      const path = event.path
      const interaction = app.interaction
      if (!was || !interaction || !path?.needUpdate || !editor.list.length || sameNodes(was, editor.list)) return
      const box = editor.editBox as unknown as ILeaf & { rect: ILeaf }
      // A look without the pointer's own event lays the tree out first: the new box stands where it is drawn.
      const found = interaction.findPath({ x: event.x, y: event.y } as never, { exclude: new LeafList(editBoxHandles(box, box.rect)) })
      // The event's path is the press's own list: filled again in place, the drag that follows takes it.
      path.reset()
      path.addList(found.list as ILeaf[])
      path.needUpdate = false
    }),
  )
}
