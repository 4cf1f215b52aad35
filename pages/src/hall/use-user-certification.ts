// The badge of the user panel: the best active certification, read when the panel shows and whenever the
// access token changes; cleared on sign-out; a failed read keeps the badge as it was. Until the cloud has
// answered once for this sign-in the badge is not known, which is not the same as having none.
import { computed, onMounted, reactive, ref, watch } from 'vue'
import { useAccountStore } from '@/cloud/account'
import { bestCertification, getMyCertifications, heldFromReply, type HeldCertification } from '@/certification'
import { createReadTracker, unreadStatus } from '@/shell/read-state'

// "loading" until the first answer, "known" after one, "failed" when the reads so far all failed.
export type BadgeState = 'loading' | 'known' | 'failed'

export function useUserCertification() {
  const account = useAccountStore()
  const best = ref<HeldCertification | null>(null)
  const read = createReadTracker(reactive(unreadStatus()))
  const state = computed<BadgeState>(() => (read.status.known ? 'known' : read.status.failed ? 'failed' : 'loading'))

  async function readBadge(): Promise<void> {
    if (!account.isLogin) {
      read.forget()
      best.value = null
      return
    }
    await read.run(getMyCertifications, (reply) => (best.value = bestCertification(heldFromReply(reply))))
  }

  onMounted(readBadge)
  watch(() => account.state.token, () => void readBadge())
  return { best, state }
}
