// The badge of the user panel: the best active certification, read when the panel shows and whenever the
// access token changes; cleared on sign-out; a failed read keeps the badge as it was.
import { onMounted, ref, watch } from 'vue'
import { useAccountStore } from '@/cloud/account'
import { bestCertification, getMyCertifications, heldFromReply, type HeldCertification } from '@/certification'

export function useUserCertification() {
  const account = useAccountStore()
  const best = ref<HeldCertification | null>(null)
  let latest = 0

  async function read(): Promise<void> {
    const ticket = ++latest
    if (!account.isLogin) {
      best.value = null
      return
    }
    try {
      const reply = await getMyCertifications()
      if (ticket === latest) best.value = bestCertification(heldFromReply(reply))
    } catch {
      // The badge stays as it was.
    }
  }

  onMounted(read)
  watch(() => account.state.token, () => void read())
  return best
}
