// The build compiles every text of the catalogue ahead of time and hands plain texts over as they are
// (their syntax tree is always the same nodes around the text); this puts those nodes back around them.
// A compiled tree's root is the only object in the catalogue with `t` set to the number 0: groups hold
// only texts and groups.

export interface CompiledTree {
  [key: string]: string | CompiledTree
}

function isSyntaxTree(value: object): boolean {
  return (value as { t?: unknown }).t === 0
}

export function plainTextTree(text: string): object {
  return { t: 0, b: { t: 2, i: [{ t: 3 }], s: text } }
}

export function restoreTextTrees(tree: CompiledTree): Record<string, unknown> {
  const restored: Record<string, unknown> = {}
  for (const [key, value] of Object.entries(tree)) {
    if (typeof value === 'string') restored[key] = plainTextTree(value)
    else restored[key] = isSyntaxTree(value) ? value : restoreTextTrees(value)
  }
  return restored
}
