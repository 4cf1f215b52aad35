// A path node takes its size from its points: its node JSON carries no width or height unless one was
// set, and a document needs the size (the director console places the path by it).

export interface MeasuredNode {
  readonly tag: string
  readonly width?: number
  readonly height?: number
  readonly children?: readonly MeasuredNode[] | null
}

type NodeJson = { tag?: unknown; width?: unknown; height?: unknown; children?: unknown }

const measured = (value: number | undefined) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

/**
 * Writes every path's measured size into its JSON where the JSON has none. `json` is `node.toJSON()`,
 * so its children are the node's children in the same order.
 */
export function putPathSizes(node: MeasuredNode, json: NodeJson): void {
  if (node.tag === 'Path') {
    if (typeof json.width !== 'number') json.width = measured(node.width)
    if (typeof json.height !== 'number') json.height = measured(node.height)
  }
  const children = node.children ?? []
  const jsonChildren = Array.isArray(json.children) ? (json.children as NodeJson[]) : []
  children.forEach((child, i) => {
    const childJson = jsonChildren[i]
    if (childJson && childJson.tag === child.tag) putPathSizes(child, childJson)
  })
}
