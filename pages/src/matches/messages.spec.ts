import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import type { MessageGroup, MessageTree } from '@/shell/messages'
import gamesMessages from './messages'
import cameraMessages from '@/cameras/messages'

function keyPaths(tree: MessageTree, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === 'string' ? [`${prefix}${key}`] : keyPaths(value, `${prefix}${key}.`),
  )
}

function lookup(tree: MessageTree, path: string): unknown {
  return path.split('.').reduce<unknown>((node, key) => (node && typeof node === 'object' ? (node as MessageTree)[key] : undefined), tree)
}

// Every key the area's sources name as a quoted text, e.g. t('games.match.save'). Keys are written in
// single quotes; template expressions such as "games.refreshing" sit in double quotes and are not keys.
function keysUsedIn(folder: string, group: string): string[] {
  const found = new Set<string>()
  for (const file of readdirSync(folder)) {
    if (!/\.(vue|ts)$/.test(file) || file.endsWith('.spec.ts')) continue
    const source = readFileSync(join(folder, file), 'utf8')
    for (const match of source.matchAll(new RegExp(`'(${group}\\.[\\w.]+)'`, 'g'))) found.add(match[1])
  }
  return [...found].sort()
}

const groups: [MessageGroup, string][] = [
  [gamesMessages, join(__dirname)],
  [cameraMessages, join(__dirname, '..', 'cameras')],
]

describe.each(groups)('the $name texts', (group, folder) => {
  it('name the same keys in Chinese and English, none of them empty', () => {
    expect(keyPaths(group.en).sort()).toEqual(keyPaths(group['zh-cn']).sort())
    for (const locale of ['zh-cn', 'en'] as const) {
      const empty = keyPaths(group[locale]).filter((path) => String(lookup(group[locale], path)).trim() === '')
      expect(empty, locale).toEqual([])
    }
  })

  it('hold every key the area asks for', () => {
    const used = keysUsedIn(folder, group.name)
    expect(used.length).toBeGreaterThan(0)
    const missing = used.filter((key) => typeof lookup(group['zh-cn'], key.slice(group.name.length + 1)) !== 'string')
    expect(missing).toEqual([])
  })
})
