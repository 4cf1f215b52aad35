// The sign-in page's work: the forms and their checks, the SMS cooldown, the security check, the QR
// loop and completing the sign-in. The view only renders this state.
import { computed, onBeforeUnmount, reactive, ref, watch } from 'vue'
import { useRouter } from 'vue-router'
import { useI18n } from 'vue-i18n'
import { useAccountStore } from '@/cloud/account'
import { createLatestRequest } from '@/shell/latest-request'
import { centerWindow, getCurrentWindowName, setWindowSize } from '@/shell/window-client'
import { toast } from '@/shell/toast'
import { signInApi } from './api'
import { createCooldown, cooldownSeconds } from './cooldown'
import { leaveTarget, loginWindowSize } from './leave-login'
import { createQrPoller } from './qr-poller'
import {
  isValidMobile,
  isValidPassword,
  isValidSmsCode,
  needsVerification,
  normalizeMobile,
  scanLoginUrl,
  toSignedInAccount,
  type LoginTab,
  type QrState,
  type SignInReply,
} from './rules'
import { webOrigin } from './links'

export const rememberedPhoneKey = 'rememberedPhone'

type Field = 'mobile' | 'smscode' | 'password'

function storage(): Storage | null {
  try {
    return window.localStorage
  } catch {
    return null
  }
}

export function useSignIn() {
  const { t } = useI18n()
  const router = useRouter()
  const account = useAccountStore()

  const tab = ref<LoginTab>('appScan')
  const form = reactive({ mobile: '', smscode: '', password: '' })
  const errors = reactive<Record<Field, string>>({ mobile: '', smscode: '', password: '' })
  const remember = ref(false)
  const agreed = ref(false)
  const sending = ref(false)
  const submitting = ref(false)
  const succeeded = ref(false)
  const cooldownLeft = ref(0)
  const consentVisible = ref(false)

  const verify = reactive({ visible: false, phone: '', password: '', code: '', sending: false, left: 0 })
  let verifyTimer: ReturnType<typeof setInterval> | undefined
  // The countdown guards one phone from a second code too soon; a corrected phone has had no code yet.
  let countdownPhone = ''

  const qr = reactive({ state: 'loading' as QrState, url: '' })

  let windowLabel = ''
  const labelKnown = getCurrentWindowName()
    .then((label) => (windowLabel = label))
    .catch(() => '')
  let left = false
  let completing = false
  // A sign-in reply acts for the tab it was sent from only: once the user chose another tab (the QR code,
  // say) a slow reply opens no security check, sends no code and signs nobody in behind it.
  const tabTurn = createLatestRequest()

  const cooldown = createCooldown(
    storage() ?? { getItem: () => null, setItem: () => undefined, removeItem: () => undefined },
    (remaining) => (cooldownLeft.value = remaining),
  )

  const poller = createQrPoller(
    { create: () => signInApi.createQr(), status: (token) => signInApi.qrStatus(token) },
    (state, token) => {
      qr.state = state
      if (state === 'loading') qr.url = ''
      else if (token) qr.url = scanLoginUrl(webOrigin(), token)
    },
    (reply) => void completeSignIn(reply),
  )

  const codeButtonText = computed(() =>
    cooldownLeft.value > 0 ? t('login.resendAfter', { seconds: cooldownLeft.value }) : t('login.getCode'),
  )

  const rules: Record<Field, { valid: (value: string) => boolean; message: string }> = {
    mobile: { valid: isValidMobile, message: 'login.mobileInvalid' },
    smscode: { valid: isValidSmsCode, message: 'login.codeInvalid' },
    password: { valid: isValidPassword, message: 'login.passwordInvalid' },
  }

  function validateField(field: Field): boolean {
    const ok = rules[field].valid(form[field])
    errors[field] = ok ? '' : t(rules[field].message)
    return ok
  }

  function validateTab(): boolean {
    const fields: Field[] = tab.value === 'pass' ? ['mobile', 'password'] : ['mobile', 'smscode']
    return fields.map(validateField).every(Boolean)
  }

  function selectTab(next: LoginTab): void {
    if (next === tab.value) return
    tab.value = next
    tabTurn.invalidate()
    submitting.value = false
    for (const field of Object.keys(errors) as Field[]) errors[field] = ''
    if (next === 'appScan') void poller.start()
    else poller.stop()
  }

  async function sendCode(): Promise<void> {
    if (sending.value || cooldownLeft.value > 0 || !validateField('mobile')) return
    sending.value = true
    try {
      await signInApi.sendCode(normalizeMobile(form.mobile))
      if (left) return
      cooldown.start(cooldownSeconds)
      toast.success(t('login.codeSent'))
    } catch {
      // The cloud client has shown the server's text.
    } finally {
      sending.value = false
    }
  }

  async function submit(): Promise<void> {
    if (!agreed.value) {
      consentVisible.value = true
      return
    }
    await submitAgreed()
  }

  // The consent dialog continues from here once the terms are ticked.
  async function submitAgreed(): Promise<void> {
    if (submitting.value || succeeded.value || !validateTab()) return
    submitting.value = true
    const turn = tabTurn.begin()
    const phone = normalizeMobile(form.mobile)
    const password = form.password
    try {
      const reply =
        tab.value === 'pass'
          ? await signInApi.login(phone, password)
          : await signInApi.loginByCode(phone, form.smscode)
      if (left || !tabTurn.isCurrent(turn)) return
      if (needsVerification(reply)) {
        openVerify(phone, password)
        return
      }
      await completeSignIn(reply)
    } catch {
      // The cloud client has shown the server's text.
    } finally {
      if (tabTurn.isCurrent(turn)) submitting.value = false
    }
  }

  function acceptConsent(): void {
    agreed.value = true
    consentVisible.value = false
    void submitAgreed()
  }

  function stopVerifyCountdown(): void {
    if (verifyTimer !== undefined) clearInterval(verifyTimer)
    verifyTimer = undefined
    verify.left = 0
    countdownPhone = ''
  }

  function openVerify(phone: string, password: string): void {
    if (phone !== countdownPhone) stopVerifyCountdown()
    verify.phone = phone
    verify.password = password
    verify.code = ''
    verify.visible = true
    void sendVerifyCode()
  }

  async function sendVerifyCode(): Promise<void> {
    if (verify.sending || (verify.left > 0 && countdownPhone === verify.phone)) return
    verify.sending = true
    const phone = verify.phone
    let sent = false
    try {
      await signInApi.sendCode(phone)
      if (left) return
      sent = true
      stopVerifyCountdown()
      countdownPhone = phone
      verify.left = cooldownSeconds
      verifyTimer = setInterval(() => {
        verify.left -= 1
        if (verify.left <= 0) stopVerifyCountdown()
      }, 1000)
      toast.success(t('login.codeSent'))
    } catch {
      // The cloud client has shown the server's text.
    } finally {
      verify.sending = false
    }
    // The phone was corrected while the code went to the old one: the new phone gets its own.
    if (sent && !left && verify.visible && verify.phone !== phone) await sendVerifyCode()
  }

  async function confirmVerify(): Promise<void> {
    if (!isValidSmsCode(verify.code)) {
      toast.warning(t('login.codeInvalid'))
      return
    }
    if (submitting.value || succeeded.value) return
    submitting.value = true
    try {
      const reply = await signInApi.login(verify.phone, verify.password, verify.code)
      if (left) return
      verify.visible = false
      stopVerifyCountdown()
      await completeSignIn(reply)
    } catch {
      // The cloud client has shown the server's text.
    } finally {
      submitting.value = false
    }
  }

  function rememberPhone(): void {
    const store = storage()
    if (!store) return
    try {
      const phone = normalizeMobile(form.mobile)
      if (remember.value && phone) store.setItem(rememberedPhoneKey, phone)
      else store.removeItem(rememberedPhoneKey)
    } catch {
      // Without page storage the phone is simply not remembered.
    }
  }

  let leaving: Promise<void> | null = null

  // Runs once however many paths ask for it (a sign-in here and the adopted copy of it).
  function leave(): Promise<void> {
    leaving ??= (async () => {
      await labelKnown
      const target = leaveTarget(windowLabel)
      if (!target || left) return
      left = true
      stopAll()
      await setWindowSize(target.width, target.height, target.minimum).catch(() => undefined)
      await centerWindow().catch(() => undefined)
      await router.replace(target.route)
    })()
    return leaving
  }

  async function completeSignIn(reply: SignInReply): Promise<void> {
    if (completing || left) return
    completing = true
    succeeded.value = true
    poller.stop()
    const saved = await account.setAccountInfo(toSignedInAccount(reply))
    rememberPhone()
    // One message either way: a sign-in that could not be kept on this computer says so instead.
    if (saved) toast.success(t('login.success'))
    else toast.warning(t('login.notSaved'))
    await leave()
  }

  function stopAll(): void {
    poller.stop()
    cooldown.stop()
    stopVerifyCountdown()
  }

  // Another window signed in (its copy was adopted here): this window has nothing left to do on sign-in.
  watch(
    () => account.isLogin,
    (signedIn) => {
      if (signedIn && !completing) void leave()
    },
  )

  function start(): void {
    cooldown.resume()
    const stored = storage()?.getItem(rememberedPhoneKey)
    if (stored) {
      form.mobile = stored
      remember.value = true
    }
    void setWindowSize(loginWindowSize.width, loginWindowSize.height, loginWindowSize)
      .catch(() => undefined)
      .then(() => centerWindow())
      .catch(() => undefined)
    if (account.isLogin) {
      void leave()
      return
    }
    void poller.start()
  }

  onBeforeUnmount(() => {
    left = true
    stopAll()
  })

  return {
    tab,
    form,
    errors,
    remember,
    agreed,
    sending,
    submitting,
    succeeded,
    cooldownLeft,
    codeButtonText,
    consentVisible,
    verify,
    qr,
    start,
    selectTab,
    validateField,
    sendCode,
    submit,
    acceptConsent,
    sendVerifyCode,
    confirmVerify,
    refreshQr: () => void poller.start(),
  }
}
