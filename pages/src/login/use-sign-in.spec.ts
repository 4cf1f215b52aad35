import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, reactive } from 'vue'
import { mount } from '@vue/test-utils'

const account = reactive({
  isLogin: false,
  saved: true,
  setAccountInfo: vi.fn(async (info: { token: string }) => {
    account.isLogin = info.token !== ''
    return account.saved
  }),
})
const replace = vi.fn(async (_route: string) => undefined)
const windowCalls: string[] = []
let windowLabel = 'main'
const api = {
  sendCode: vi.fn(),
  loginByCode: vi.fn(),
  login: vi.fn(),
  createQr: vi.fn(),
  qrStatus: vi.fn(),
}
const shown: string[] = []

vi.mock('@/cloud/account', () => ({ useAccountStore: () => account }))
vi.mock('vue-router', () => ({ useRouter: () => ({ replace }) }))
vi.mock('vue-i18n', () => ({
  useI18n: () => ({ t: (key: string, values?: Record<string, unknown>) => (values ? `${key}:${JSON.stringify(values)}` : key) }),
}))
vi.mock('@/shell/toast', () => ({
  toast: {
    success: (text: string) => shown.push(`success ${text}`),
    warning: (text: string) => shown.push(`warning ${text}`),
  },
}))
vi.mock('@/shell/window-client', () => ({
  getCurrentWindowName: async () => windowLabel,
  setWindowSize: async (width: number, height: number, minimum?: { width: number; height: number }) =>
    void windowCalls.push(`size ${width}x${height}` + (minimum ? ` min ${minimum.width}x${minimum.height}` : '')),
  centerWindow: async () => void windowCalls.push('center'),
}))
vi.mock('./links', () => ({ webOrigin: () => 'http://scan.test' }))
vi.mock('./api', () => ({
  get signInApi() {
    return api
  },
}))

import { rememberedPhoneKey, useSignIn } from './use-sign-in'
import { cooldownStorageKey } from './cooldown'

const mounted: Array<{ unmount(): void }> = []

function mountSignIn() {
  let signIn!: ReturnType<typeof useSignIn>
  const wrapper = mount(
    defineComponent({
      setup() {
        signIn = useSignIn()
        return () => h('div')
      },
    }),
  )
  mounted.push(wrapper)
  return { signIn, wrapper }
}

const signedIn = { token: 't1', refreshToken: 'r1', user: { id: 7, nickname: 'n' } }

async function flush() {
  await vi.advanceTimersByTimeAsync(0)
}

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  shown.length = 0
  windowCalls.length = 0
  windowLabel = 'main'
  account.isLogin = false
  account.saved = true
  account.setAccountInfo.mockClear()
  replace.mockClear()
  for (const fn of Object.values(api)) fn.mockReset()
  api.createQr.mockResolvedValue({ qrToken: 'q1' })
  api.qrStatus.mockResolvedValue({ status: 'pending' })
  api.sendCode.mockResolvedValue(null)
})
afterEach(() => {
  for (const wrapper of mounted.splice(0)) wrapper.unmount()
  vi.useRealTimers()
})

describe('the sign-in forms', () => {
  it('an unticked terms box opens the consent dialog before any check or request', async () => {
    const { signIn } = mountSignIn()
    signIn.selectTab('smscode')
    await signIn.submit()
    expect(signIn.consentVisible.value).toBe(true)
    expect(signIn.errors.mobile).toBe('')
    expect(api.loginByCode).not.toHaveBeenCalled()
  })

  it('"agree and continue" ticks the box and signs in with the bare phone number', async () => {
    api.loginByCode.mockResolvedValue(signedIn)
    const { signIn } = mountSignIn()
    signIn.selectTab('smscode')
    signIn.form.mobile = '+8613800138000'
    signIn.form.smscode = '246810'
    signIn.remember.value = true
    await signIn.submit()
    signIn.acceptConsent()
    await flush()
    expect(signIn.agreed.value).toBe(true)
    expect(api.loginByCode).toHaveBeenCalledWith('13800138000', '246810')
    expect(account.setAccountInfo).toHaveBeenCalledWith(expect.objectContaining({ token: 't1', anchor: null }))
    expect(localStorage.getItem(rememberedPhoneKey)).toBe('13800138000')
    expect(shown).toContain('success login.success')
    expect(windowCalls).toEqual(['size 980x650 min 860x560', 'center'])
    expect(replace).toHaveBeenCalledWith('/')
  })

  it('a sign-in that the host could not keep on this computer says so once, instead of the success', async () => {
    api.loginByCode.mockResolvedValue(signedIn)
    account.saved = false
    const { signIn } = mountSignIn()
    signIn.selectTab('smscode')
    signIn.agreed.value = true
    signIn.form.mobile = '13800138000'
    signIn.form.smscode = '246810'
    await signIn.submit()
    await flush()
    expect(shown).toEqual(['warning login.notSaved'])
    expect(replace).toHaveBeenCalledWith('/')
  })

  it.each([
    ['smscode', { mobile: '12345', smscode: '1' }, ['login.mobileInvalid', 'login.codeInvalid', '']],
    ['pass', { mobile: '13800138000', password: '123' }, ['', '', 'login.passwordInvalid']],
  ] as const)('the %s tab checks its own fields', async (tab, fields, messages) => {
    const { signIn } = mountSignIn()
    signIn.selectTab(tab)
    Object.assign(signIn.form, fields)
    signIn.agreed.value = true
    await signIn.submit()
    expect([signIn.errors.mobile, signIn.errors.smscode, signIn.errors.password]).toEqual(messages)
    expect(api.login).not.toHaveBeenCalled()
    expect(api.loginByCode).not.toHaveBeenCalled()
  })

  it('a second submit while the first is under way sends nothing', async () => {
    let answer!: (value: unknown) => void
    api.login.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const { signIn } = mountSignIn()
    signIn.selectTab('pass')
    Object.assign(signIn.form, { mobile: '13800138000', password: 'velko2026' })
    signIn.agreed.value = true
    const first = signIn.submit()
    await signIn.submit()
    answer(signedIn)
    await first
    expect(api.login).toHaveBeenCalledTimes(1)
  })

  it('unticking "remember" removes the remembered phone at sign-in', async () => {
    localStorage.setItem(rememberedPhoneKey, '13800138000')
    api.login.mockResolvedValue(signedIn)
    const { signIn } = mountSignIn()
    signIn.start()
    expect(signIn.form.mobile).toBe('13800138000')
    expect(signIn.remember.value).toBe(true)
    signIn.selectTab('pass')
    signIn.remember.value = false
    signIn.form.password = 'velko2026'
    signIn.agreed.value = true
    await signIn.submit()
    await flush()
    expect(localStorage.getItem(rememberedPhoneKey)).toBeNull()
  })
})

describe('the security check', () => {
  it('opens with the phone, sends a code at once, and a five-digit code only warns', async () => {
    api.login.mockResolvedValueOnce({ needVerify: true }).mockResolvedValueOnce(signedIn)
    const { signIn } = mountSignIn()
    signIn.selectTab('pass')
    Object.assign(signIn.form, { mobile: '008613800138000', password: 'velko2026' })
    signIn.agreed.value = true
    await signIn.submit()
    await flush()
    expect(signIn.verify.visible).toBe(true)
    expect(signIn.verify.phone).toBe('13800138000')
    expect(api.sendCode).toHaveBeenCalledWith('13800138000')
    expect(signIn.verify.left).toBe(60)
    signIn.verify.code = '12345'
    await signIn.confirmVerify()
    expect(shown).toContain('warning login.codeInvalid')
    expect(api.login).toHaveBeenCalledTimes(1)
    signIn.verify.code = '246810'
    await signIn.confirmVerify()
    await flush()
    expect(api.login).toHaveBeenLastCalledWith('13800138000', 'velko2026', '246810')
    expect(signIn.verify.visible).toBe(false)
    expect(replace).toHaveBeenCalledWith('/')
    // The dialog's countdown is its own: nothing was stored for it.
    expect(localStorage.getItem(cooldownStorageKey)).toBeNull()
  })

  it.each([
    { name: 'a corrected phone gets its code at once', second: '13900139000', sends: ['13800138000', '13900139000'], left: 60 },
    { name: 'the same phone again waits out its countdown', second: '13800138000', sends: ['13800138000'], left: 50 },
  ])('closing the check and submitting again: $name', async ({ second, sends, left }) => {
    api.login.mockResolvedValue({ needVerify: true })
    const { signIn } = mountSignIn()
    signIn.selectTab('pass')
    Object.assign(signIn.form, { mobile: '13800138000', password: 'velko2026' })
    signIn.agreed.value = true
    await signIn.submit()
    await flush()
    await vi.advanceTimersByTimeAsync(10_000)
    signIn.verify.visible = false
    signIn.form.mobile = second
    await signIn.submit()
    await flush()
    expect(signIn.verify.visible).toBe(true)
    expect(signIn.verify.phone).toBe(second)
    expect(api.sendCode.mock.calls.map(([phone]) => phone)).toEqual(sends)
    expect(signIn.verify.left).toBe(left)
  })
})

// The sign-in request is held; the user chooses another tab (and maybe comes back) before the reply.
describe('a sign-in reply after the user chose another tab', () => {
  it.each([
    ['pass', 'the security check', { needVerify: true }, ['appScan']],
    ['pass', 'the security check, after coming back to the tab', { needVerify: true }, ['appScan', 'pass']],
    ['pass', 'a signed-in reply', signedIn, ['smscode']],
    ['smscode', 'a signed-in reply', signedIn, ['appScan']],
  ] as const)('on the %s tab: %s does nothing', async (from, _name, reply, moves) => {
    let answer!: (value: unknown) => void
    const held = new Promise((resolve) => (answer = resolve))
    api.login.mockReturnValueOnce(held)
    api.loginByCode.mockReturnValueOnce(held)
    const { signIn } = mountSignIn()
    signIn.selectTab(from)
    Object.assign(signIn.form, { mobile: '13800138000', password: 'velko2026', smscode: '246810' })
    signIn.agreed.value = true
    const pending = signIn.submit()
    expect(signIn.submitting.value).toBe(true)
    for (const tab of moves) signIn.selectTab(tab)
    // The tab chosen now is not busy with the request it did not send.
    expect(signIn.submitting.value).toBe(false)
    answer(reply)
    await pending
    await flush()
    expect(signIn.verify.visible).toBe(false)
    expect(api.sendCode).not.toHaveBeenCalled()
    expect(account.setAccountInfo).not.toHaveBeenCalled()
    expect(replace).not.toHaveBeenCalled()
    expect(signIn.submitting.value).toBe(false)
  })

  it('a sign-in sent again from the tab it came back to is the one that acts', async () => {
    const answers: Array<(value: unknown) => void> = []
    api.login.mockImplementation(() => new Promise((resolve) => answers.push(resolve)))
    const { signIn } = mountSignIn()
    signIn.selectTab('pass')
    Object.assign(signIn.form, { mobile: '13800138000', password: 'velko2026' })
    signIn.agreed.value = true
    const first = signIn.submit()
    signIn.selectTab('appScan')
    signIn.selectTab('pass')
    signIn.form.password = 'second2026'
    const second = signIn.submit()
    expect(api.login.mock.calls.map(([, password]) => password)).toEqual(['velko2026', 'second2026'])
    answers[1]({ needVerify: true })
    await second
    await flush()
    expect([signIn.verify.visible, signIn.verify.password, signIn.submitting.value]).toEqual([true, 'second2026', false])
    answers[0]({ needVerify: true })
    await first
    await flush()
    expect(signIn.verify.password).toBe('second2026')
    expect(api.sendCode).toHaveBeenCalledTimes(1)
  })
})

describe('the SMS code button', () => {
  it('starts the stored 60-second cooldown after a sent code', async () => {
    const { signIn } = mountSignIn()
    signIn.selectTab('smscode')
    signIn.form.mobile = '13800138000'
    await signIn.sendCode()
    expect(signIn.codeButtonText.value).toBe('login.resendAfter:{"seconds":60}')
    expect(Number(localStorage.getItem(cooldownStorageKey))).toBe(Math.floor(Date.now() / 1000) + 60)
    await vi.advanceTimersByTimeAsync(20000)
    expect(signIn.codeButtonText.value).toBe('login.resendAfter:{"seconds":40}')
    await signIn.sendCode()
    expect(api.sendCode).toHaveBeenCalledTimes(1)
  })

  it('an invalid phone sends nothing', async () => {
    const { signIn } = mountSignIn()
    signIn.form.mobile = '123'
    await signIn.sendCode()
    expect(api.sendCode).not.toHaveBeenCalled()
    expect(signIn.errors.mobile).toBe('login.mobileInvalid')
  })
})

describe('leaving the sign-in page', () => {
  it.each([
    ['main', '/', 'size 980x650 min 860x560'],
    ['games', '/plugin/games', 'size 980x700 min 860x560'],
    ['user-center', '/plugin/user-center', 'size 560x720 min 480x560'],
  ])('window %s adopting a signed-in copy goes to %s', async (label, route, size) => {
    windowLabel = label
    const { signIn } = mountSignIn()
    signIn.start()
    await flush()
    account.isLogin = true
    await flush()
    expect(replace).toHaveBeenCalledWith(route)
    // The sign-in page's own size comes first, with its size as its minimum.
    expect(windowCalls[0]).toBe('size 360x560 min 360x560')
    expect(windowCalls).toContain(size)
    expect(shown).toEqual([])
  })

  it('a QR confirmation signs in once and stops polling', async () => {
    api.qrStatus.mockResolvedValueOnce({ status: 'scanned' }).mockResolvedValue({ status: 'confirmed', ...signedIn })
    const { signIn } = mountSignIn()
    signIn.start()
    await flush()
    expect(signIn.qr.url).toBe('http://scan.test/scan-login?qrToken=q1')
    await vi.advanceTimersByTimeAsync(3000)
    expect(signIn.qr.state).toBe('scanned')
    await vi.advanceTimersByTimeAsync(3000)
    await vi.advanceTimersByTimeAsync(30000)
    expect(account.setAccountInfo).toHaveBeenCalledTimes(1)
    expect(api.qrStatus).toHaveBeenCalledTimes(2)
    expect(replace).toHaveBeenCalledTimes(1)
  })

  it('leaving the page stops the QR polling', async () => {
    const { signIn, wrapper } = mountSignIn()
    signIn.start()
    await flush()
    wrapper.unmount()
    await vi.advanceTimersByTimeAsync(10000)
    expect(api.qrStatus).not.toHaveBeenCalled()
  })
})
