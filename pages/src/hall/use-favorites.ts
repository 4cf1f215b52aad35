// The event square's favourite set: the cloud's list when signed in, the stored set otherwise; every
// change is written to the account's page storage so its last known set survives sign-outs and restarts.
import { reactive, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { useAccountStore } from '@/cloud/account'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import { toldByClient } from '@/cloud/api'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { toast } from '@/shell/toast'
import { hallApi } from './api'
import { favoriteIdsFromReply, readStoredFavorites, writeStoredFavorites } from './favorites'
import { positiveId } from './ids'
import { namedToast, type PlazaEvent } from './plaza'

export function useFavorites() {
  const { t, locale } = useI18n()
  const language = () => (locale?.value === 'en' ? 'en' : 'zh-cn')
  const account = useAccountStore()
  const ids = ref<Set<number>>(readStoredFavorites())
  let toggling = false
  // Signed in, the stars show the cloud's set once it answered; until then, or when its newest read
  // failed, they show the account's last known set, and a failure says so (stars left blank by a failed
  // read are not events the user never chose).
  const read = createReadTracker(reactive(unreadStatus()))

  // Another account taken while the square is shown starts from its own last known set: the stars of the
  // account that left are neither shown to it nor written into its storage by its next change.
  resetOnAccountLeft(() => {
    ids.value = readStoredFavorites()
    toggling = false
    read.forget()
  })

  function replace(next: Set<number>): void {
    ids.value = next
    writeStoredFavorites(next)
  }

  async function loadIds(): Promise<void> {
    if (!account.isLogin) return
    // A failure keeps the set as it was.
    await read.run(() => hallApi.favoriteIds(), (reply) => replace(favoriteIdsFromReply(reply)))
  }

  function show(added: boolean, event: PlazaEvent): void {
    if (added) toast.success(namedToast(t('main.hotEvents.favorited'), event.eventName, language()))
    else toast.info(namedToast(t('main.hotEvents.unfavorited'), event.eventName, language()))
  }

  async function toggle(event: PlazaEvent): Promise<void> {
    const id = positiveId(event.id)
    if (id === null) return
    if (!account.isLogin) {
      const next = new Set(ids.value)
      const added = !next.delete(id)
      if (added) next.add(id)
      replace(next)
      show(added, event)
      return
    }
    // A second toggle while the first is in flight would race it on the cloud: it is dropped.
    if (toggling) return
    toggling = true
    try {
      const reply = await hallApi.toggleFavorite(id)
      const added = !!reply && reply.favorited === true
      const next = new Set(ids.value)
      if (added) next.add(id)
      else next.delete(id)
      replace(next)
      show(added, event)
    } catch (error) {
      // A failed toggle changes nothing, and the user who pressed the star learns it once: the call is
      // quiet, so this is the only message unless the client already showed one (a lost sign-in).
      if (!toldByClient(error)) toast.error(t('main.hotEvents.favoriteFailed', { name: event.eventName ?? '' }))
    } finally {
      toggling = false
    }
  }

  return { ids, read: read.status, loadIds, toggle, has: (id: number) => ids.value.has(id) }
}
