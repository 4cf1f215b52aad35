import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import { currentLocale, i18n, setLocale } from './catalogue'
import ToolBox from './ToolBox.vue'
import { toast } from './toast'
import { updateToastDelayMs } from './update-check'

// The kit's message service draws toasts the menu has nothing to do with.
vi.mock('./toast', () => ({ toast: { error: vi.fn(), info: vi.fn(), success: vi.fn(), warning: vi.fn() } }))

// The kit's popup as the bar uses it: a click on its trigger asks to toggle it, and its content shows only
// while the bar holds it open (jsdom cannot place the kit's own overlay).
const PopupStub = defineComponent({
  name: 'TPopup',
  props: { visible: Boolean },
  emits: ['update:visible'],
  setup(props, { slots, emit }) {
    return () =>
      h('span', [
        h('span', { onClick: () => emit('update:visible', !props.visible) }, slots.default?.()),
        props.visible ? h('div', slots.content?.()) : null,
      ])
  },
})

const menuItem = (key: string) => document.querySelector<HTMLElement>(`[data-toolbox-menu="${key}"]`)
const menuShown = () => menuItem('version') !== null

describe('the title bar\'s settings menu', () => {
  let host: FakeBridge
  let bar: VueWrapper

  async function openMenu() {
    await bar.get('[data-toolbox="setting"]').trigger('click')
    expect(menuShown()).toBe(true)
  }

  beforeEach(async () => {
    host = installFakeBridge({
      'os.platform': 'linux',
      'app.version': '3.2.2',
      check_for_update: null,
      get_current_window_is_always_on_top: false,
    })
    bar = mount(ToolBox, {
      props: { windowName: 'main', windowTitle: 'Velko Sports' },
      global: { plugins: [i18n], stubs: { TPopup: PopupStub } },
      attachTo: document.body,
    })
    await flushPromises()
  })

  afterEach(() => {
    bar.unmount()
    setLocale('zh-cn')
    removeFakeBridge()
    document.body.innerHTML = ''
  })

  it.each([
    ['check-update', () => expect(host.calls.map((call) => call.command)).toContain('check_for_update')],
    ['language', () => {
      expect(currentLocale()).toBe('en')
      // The host's own dialogs read the page's language from the document.
      expect(document.documentElement.lang).toBe('en')
    }],
  ])('choosing "%s" does what it says and closes the menu', async (key, didIt) => {
    await openMenu()
    menuItem(key)!.click()
    await flushPromises()
    didIt()
    expect(menuShown()).toBe(false)
  })

  describe('the update check', () => {
    const checks = () => host.calls.filter((call) => call.command === 'check_for_update').length
    async function chooseCheck() {
      await openMenu()
      menuItem('check-update')!.click()
      await flushPromises()
    }
    afterEach(() => {
      vi.useRealTimers()
      vi.mocked(toast.error).mockClear()
      vi.mocked(toast.info).mockClear()
    })

    it('asks the host once while a check runs, and again once it completed', async () => {
      vi.useFakeTimers()
      await chooseCheck()
      await chooseCheck()
      expect(checks()).toBe(1)
      // The spinner tells the user the first check still runs.
      await openMenu()
      expect(menuItem('check-update')!.querySelector('.toolbox-menu__spinner')).not.toBeNull()
      host.deliver('update-check-complete', 'update-not-available')
      await vi.advanceTimersByTimeAsync(updateToastDelayMs)
      expect(toast.info).toHaveBeenCalledWith('当前已是最新版本')
      await bar.get('[data-toolbox="setting"]').trigger('click')
      await chooseCheck()
      expect(checks()).toBe(2)
    })

    it.each([
      ['the host reports a failed check', 'complete'],
      ['the host refuses the command', 'refused'],
    ])('%s: the failure toast, and the next choice checks again', async (_name, how) => {
      vi.useFakeTimers()
      if (how === 'refused') host.answers.set('check_for_update', new Error('no updater'))
      await chooseCheck()
      if (how === 'complete') {
        host.deliver('update-check-complete', 'error')
        expect(toast.error).not.toHaveBeenCalled()
        await vi.advanceTimersByTimeAsync(updateToastDelayMs)
      }
      expect(toast.error).toHaveBeenCalledTimes(1)
      expect(toast.error).toHaveBeenCalledWith('检查更新失败')
      host.answers.set('check_for_update', null)
      await chooseCheck()
      expect(checks()).toBe(2)
    })
  })

  it('shows the version in its footer and opens again after an item closed it', async () => {
    await openMenu()
    expect(menuItem('version')!.textContent).toContain('(v3.2.2)')
    menuItem('check-update')!.click()
    await flushPromises()
    expect(menuShown()).toBe(false)
    await openMenu()
  })
})
