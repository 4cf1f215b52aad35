// The build ships the catalogue compiled ahead of time: every text must read exactly as the source
// catalogue does when compiled in the window, in both languages, with its placeholders filled.
import { describe, expect, it } from 'vitest'
import { createI18n } from 'vue-i18n'
import { compileTree } from '../../precompiled-catalogue'
import { catalogue } from './catalogue-source'
import { plainTextTree, restoreTextTrees, type CompiledTree } from './catalogue-trees'
import { leaves } from './catalogue-walk'
import { locales, type MessageTree } from './messages'

type Translate = (key: string, values: Record<string, string>) => string

function translator(messages: Record<string, unknown>, locale: string): Translate {
  const options = { legacy: false, locale, fallbackLocale: 'zh-cn', missingWarn: false, fallbackWarn: false, messages }
  const { global } = createI18n(options as never) as unknown as { global: { t: Translate } }
  return (key, values) => global.t(key, values)
}

describe('the precompiled catalogue', () => {
  const compiled = restoreTextTrees(compileTree(catalogue as never, '') as CompiledTree)

  it.each(locales)('reads as the source catalogue in %s', (locale) => {
    const fromSource = translator(catalogue, locale)
    const fromBuild = translator(compiled, locale)
    const differing: string[] = []
    for (const [key, text] of leaves(catalogue[locale] as MessageTree)) {
      const values: Record<string, string> = {}
      for (const [, name] of text.matchAll(/\{\s*([A-Za-z_]\w*)\s*\}/g)) values[name] = `«${name}»`
      const expected = fromSource(key, values)
      if (fromBuild(key, values) !== expected) differing.push(`${key}: ${expected}`)
    }
    expect(differing).toEqual([])
  })

  it('hands plain texts over as text and keeps the trees of texts with placeholders or escapes', () => {
    const tree = compileTree(
      { a: { plain: '确定', named: '版本号(v{version})', literal: "{'@'}mail", plural: 'one | many' } },
      '',
    ) as { a: Record<string, unknown> }
    expect(tree.a.plain).toBe('确定')
    for (const key of ['named', 'literal', 'plural']) expect(tree.a[key]).toMatchObject({ t: 0 })
    expect(restoreTextTrees({ g: { x: 'OK', t: { t: 'group named t' } } })).toEqual({
      g: { x: plainTextTree('OK'), t: { t: plainTextTree('group named t') } },
    })
  })

  it('refuses a text the compiler cannot read, naming its key', () => {
    expect(() => compileTree({ login: { resend: '重新获取({seconds s)' } }, '')).toThrow(/login\.resend/)
  })
})
