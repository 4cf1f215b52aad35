// The list view's data: the account's certifications and applications with the products, read together;
// a reload that is overtaken by a newer one is dropped. A read that fails keeps what was shown and is told
// as not read: an account whose certifications could not be read is not one without any (the method
// cards would invite it to apply again).
import { computed, reactive, ref } from 'vue'
import { createLatestRequest } from '@/shell/latest-request'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { getMyCertifications, listProducts } from './api'
import { heldShown, methodCards, offersMethods } from './list-rules'
import { applicationsFromReply, type Application, type Product } from './records'
import { heldFromReply, type HeldCertification } from './rules'

export function useCertList() {
  const held = ref<HeldCertification[]>([])
  const applications = ref<Application[]>([])
  const products = ref<Product[]>([])
  const loading = ref(false)
  const latest = createLatestRequest()
  const mineRead = createReadTracker(reactive(unreadStatus()))
  const productsRead = createReadTracker(reactive(unreadStatus()))

  async function reload(): Promise<void> {
    const ticket = latest.begin()
    loading.value = true
    await Promise.all([
      mineRead.run(getMyCertifications, (mine) => {
        held.value = heldFromReply(mine)
        applications.value = applicationsFromReply(mine)
      }),
      productsRead.run(listProducts, (list) => (products.value = list)),
    ])
    if (latest.isCurrent(ticket)) loading.value = false
  }

  const shownHeld = computed(() => heldShown(held.value))
  const cards = computed(() => methodCards(products.value))
  const mineKnown = computed(() => mineRead.status.known && !mineRead.status.failed)
  const showMethods = computed(() => mineKnown.value && offersMethods(held.value, applications.value))
  // "No certification to apply for" only when the products were read and there are none.
  const productsKnown = computed(() => productsRead.status.known && !productsRead.status.failed)
  const failed = computed(() => mineRead.status.failed || productsRead.status.failed)

  return { held, shownHeld, applications, products, cards, showMethods, productsKnown, failed, loading, reload }
}
