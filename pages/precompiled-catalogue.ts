// Build step: every window used to compile each text of the catalogue with vue-i18n's message compiler the
// first time it showed it, and carried that compiler in its start bundle. The build now loads each part of
// the catalogue as written, compiles every text to the same syntax tree the compiler would build in the
// window, and serves that tree in the module's place; the windows get vue-i18n without its compiler. A text
// the compiler refuses stops the build with its key, where the window would have shown it raw.
import { join } from 'node:path'
import { isDeepStrictEqual } from 'node:util'
import { baseCompile } from '@intlify/message-compiler'
import { runnerImport, type Plugin } from 'vite'
import { plainTextTree } from './src/shell/catalogue-trees.ts'

type Tree = { [key: string]: string | Tree }
type Compiled = { [key: string]: unknown }

// Most texts are plain: their tree is always the same four nodes around the text, so the bundle carries
// the text and the window rebuilds those nodes (`catalogue-trees.ts`).
function staticText(ast: unknown): string | undefined {
  const text = (ast as { b?: { s?: unknown } }).b?.s
  return typeof text === 'string' && isDeepStrictEqual(ast, plainTextTree(text)) ? text : undefined
}

export function compileTree(tree: Tree, path: string): Compiled {
  const compiled: Compiled = {}
  for (const [key, value] of Object.entries(tree)) {
    const at = path ? `${path}.${key}` : key
    if (typeof value !== 'string') {
      compiled[key] = compileTree(value, at)
      continue
    }
    const errors: string[] = []
    const { ast } = baseCompile(value, {
      jit: true,
      minify: true,
      location: false,
      onError: (error) => errors.push(error.message),
    })
    if (errors.length) throw new Error(`message ${at} (${JSON.stringify(value)}): ${errors.join('; ')}`)
    compiled[key] = staticText(ast) ?? ast
  }
  return compiled
}

// The flags keep vue-i18n's compiler (and its legacy API, which the windows never use) out of the bundle.
export function precompiledCatalogue(alias: { '@': string }): Plugin {
  // The two parts of the catalogue the windows load: the texts they start with and the areas' texts.
  const catalogueSources = ['catalogue-start-source.ts', 'catalogue-area-source.ts'].map((name) => join(alias['@'], 'shell', name))
  const treesModule = join(alias['@'], 'shell', 'catalogue-trees.ts')
  return {
    name: 'velko-precompiled-catalogue',
    apply: 'build',
    config: () => ({
      define: {
        __INTLIFY_DROP_MESSAGE_COMPILER__: 'true',
        __VUE_I18N_LEGACY_API__: 'false',
        __VUE_I18N_FULL_INSTALL__: 'true',
        __INTLIFY_PROD_DEVTOOLS__: 'false',
      },
    }),
    async load(id) {
      if (!catalogueSources.includes(id)) return null
      const { module } = await runnerImport<{ catalogue: Tree }>(id, {
        configFile: false,
        logLevel: 'silent',
        resolve: { alias },
      })
      // JSON.parse of one string reads faster than the same object as a literal.
      const json = JSON.stringify(compileTree(module.catalogue, ''))
      return [
        `import { restoreTextTrees } from ${JSON.stringify(treesModule)}`,
        `export const catalogue = /* @__PURE__ */ restoreTextTrees(JSON.parse(${JSON.stringify(json)}))`,
        '',
      ].join('\n')
    },
  }
}
