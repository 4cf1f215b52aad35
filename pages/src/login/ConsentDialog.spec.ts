import { afterEach, describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import { i18n, setLocale } from '@/shell/catalogue'
import ConsentDialog from './ConsentDialog.vue'

// The kit's dialog drawn in place: jsdom cannot place its overlay.
const DialogStub = defineComponent({
  name: 'TDialog',
  setup(_props, { slots }) {
    return () => h('div', slots.default?.())
  },
})

describe('the consent text', () => {
  afterEach(() => setLocale('zh-cn'))

  it.each([
    ['zh-cn', '请您仔细阅读并同意《服务协议》和《隐私政策》'],
    ['en', 'Please read and agree to Service Agreement and Privacy Policy'],
  ] as const)('reads in %s as one sentence', (locale, text) => {
    setLocale(locale)
    const dialog = mount(ConsentDialog, {
      props: { visible: true },
      global: { plugins: [i18n], stubs: { TDialog: DialogStub, TButton: true } },
    })
    expect(dialog.get('[data-test="consent-text"]').text()).toBe(text)
    dialog.unmount()
  })
})
