// Walks the catalogue checks share: every text of a message tree by its dotted key, and every page source
// under a folder.
import { readdirSync, statSync } from 'node:fs'
import { join } from 'node:path'
import type { MessageTree } from './messages'

export function leaves(tree: MessageTree, prefix = ''): Map<string, string> {
  const found = new Map<string, string>()
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key
    if (typeof value === 'string') found.set(path, value)
    else for (const [inner, text] of leaves(value, path)) found.set(inner, text)
  }
  return found
}

// The .ts and .vue files under the folder, without specs, declarations and the names `skip` matches.
export function pageSources(folder: string, skip?: RegExp): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name)
    if (statSync(path).isDirectory()) return pageSources(path, skip)
    if (!/\.(ts|vue)$/.test(name) || /\.spec\.ts$|\.d\.ts$/.test(name) || skip?.test(name)) return []
    return [path]
  })
}
