// The badge of the user panel: the best active certification, read when the panel shows and whenever the
// access token changes; cleared on sign-out; a failed read keeps the badge as it was. Until the cloud has
// answered once for this sign-in the badge is not known, which is not the same as having none.
import { onMounted, ref, watch } from 'vue'
import { useAccountStore } from '@/cloud/account'
import { bestCertification, getMyCertifications, heldFromReply, type HeldCertification } from '@/certification'

// "loading" until the first answer, "known" after one, "failed" when the reads so far all failed.
export type BadgeState = 'loading' | 'known' | 'failed'

export function useUserCertification() {
  const account = useAccountStore()
  const best = ref<HeldCertification | null>(null)
  const state = ref<BadgeState>('loading')
  let latest = 0

  async function read(): Promise<void> {
    const ticket = ++latest
    if (!account.isLogin) {
      best.value = null
      state.value = 'loading'
      return
    }
    try {
      const reply = await getMyCertifications()
      if (ticket !== latest) return
      best.value = bestCertification(heldFromReply(reply))
      state.value = 'known'
    } catch {
      // The badge stays as it was; one never read says it could not be.
      if (ticket === latest && state.value !== 'known') state.value = 'failed'
    }
  }

  onMounted(read)
  watch(() => account.state.token, () => void read())
  return { best, state }
}
