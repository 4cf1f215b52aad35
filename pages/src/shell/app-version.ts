// The application's version text, asked of the host once per page; empty until it has answered, and a
// failed question is asked again by the next caller.
import { ref, type Ref } from 'vue'
import { appVersion } from '@/bridge'

const version = ref('')
let pending: Promise<void> | undefined

export function useAppVersion(): Ref<string> {
  if (!version.value && !pending) {
    pending = appVersion()
      .then((text) => {
        version.value = String(text ?? '')
      })
      .catch(() => undefined)
      .finally(() => {
        pending = undefined
      })
  }
  return version
}
