import { describe, expect, it } from 'vitest'
import { createI18n } from 'vue-i18n'
import { buildCatalogue, defineMessages, resolveLocale } from './messages'

describe('the message catalogue', () => {
  it.each([
    ['zh-cn', 'zh-cn'],
    ['en', 'en'],
    ['EN', 'zh-cn'],
    ['fr', 'zh-cn'],
    ['', 'zh-cn'],
    [null, 'zh-cn'],
  ])('stored language %j starts as %j', (stored, expected) => {
    expect(resolveLocale(stored)).toBe(expected)
  })

  it('merges each group under its name in both languages and shows Chinese where English lacks a key', () => {
    const catalogue = buildCatalogue([
      defineMessages('common', { ok: '确定' }, { ok: 'OK' }),
      defineMessages('login', { title: '登录', resend: '重新获取({seconds}s)' }, { title: 'Sign in' }),
    ])
    const i18n = createI18n({
      legacy: false,
      locale: 'en',
      fallbackLocale: 'zh-cn',
      missingWarn: false,
      fallbackWarn: false,
      messages: catalogue,
    })
    const t = i18n.global.t
    expect([t('common.ok'), t('login.title'), t('login.resend', { seconds: 9 })]).toEqual([
      'OK',
      'Sign in',
      '重新获取(9s)',
    ])
    i18n.global.locale.value = 'zh-cn'
    expect(t('login.title')).toBe('登录')
  })

  it('refuses a group defined twice', () => {
    const group = defineMessages('main', {}, {})
    expect(() => buildCatalogue([group, group])).toThrow(/main/)
  })
})
