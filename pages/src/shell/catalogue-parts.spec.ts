// A window starts with the start part of the catalogue and loads the areas' part with its first route
// that needs it: the launch and sign-in views, the title bar and the shell's own code must find every text
// they show in the start part, or they would show a key until the areas' texts came.
import { readFileSync } from 'node:fs'
import { join, relative } from 'node:path'
import { describe, expect, it } from 'vitest'
import { catalogue as whole } from './catalogue-source'
import { catalogue as start } from './catalogue-start-source'
import { catalogue as areas } from './catalogue-area-source'
import { routes } from './routes'
import { pageSources } from './catalogue-walk'
import type { MessageTree } from './messages'

// Folders whose code runs before any route has loaded the areas' texts.
const startFolders = ['launch', 'login', 'shell', 'cloud', 'bridge']

// Whether the dotted path names a text or a group of texts in the tree.
function holds(tree: MessageTree, path: string): boolean {
  let node: string | MessageTree | undefined = tree
  for (const part of path.split('.').filter(Boolean)) {
    if (typeof node !== 'object' || !Object.hasOwn(node, part)) return false
    node = node[part]
  }
  return true
}

describe('the parts of the catalogue', () => {
  it('hold every group of the whole catalogue, each in one part', () => {
    const startNames = Object.keys(start['zh-cn'])
    const areaNames = Object.keys(areas['zh-cn'])
    expect(startNames.filter((name) => areaNames.includes(name))).toEqual([])
    expect([...startNames, ...areaNames].sort()).toEqual(Object.keys(whole['zh-cn']).sort())
    for (const part of [start, areas]) expect(Object.keys(part.en).sort()).toEqual(Object.keys(part['zh-cn']).sort())
  })

  it('leave only the launch and sign-in routes without the areas\' texts', () => {
    expect(routes.filter((route) => route.meta?.startTextsOnly).map((route) => route.path)).toEqual(['/launch', '/login'])
  })

  it('give the code that runs before any area route every key it names', () => {
    const root = join(__dirname, '..')
    const found: string[] = []
    for (const folder of startFolders) {
      for (const file of pageSources(join(root, folder))) {
        // A key, or the fixed front of one a template fills in ("toolbox.windows.${name}").
        for (const [, key] of readFileSync(file, 'utf8').matchAll(/['"`]([A-Za-z]+\.[A-Za-z][\w.]*)/g)) {
          const inAreas = holds(areas['zh-cn'] as MessageTree, key)
          if (inAreas && !holds(start['zh-cn'] as MessageTree, key)) found.push(`${relative(root, file)}: ${key}`)
        }
      }
    }
    expect(found).toEqual([])
  })
})
