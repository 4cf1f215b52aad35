// The list view's data: the account's certifications and applications with the products, read together;
// a reload that is overtaken by a newer one is dropped.
import { computed, ref } from 'vue'
import { createLatestRequest } from '@/shell/latest-request'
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

  async function reload(): Promise<void> {
    const ticket = latest.begin()
    loading.value = true
    const [mine, list] = await Promise.all([getMyCertifications().catch(() => null), listProducts().catch(() => [])])
    if (!latest.isCurrent(ticket)) return
    held.value = heldFromReply(mine)
    applications.value = applicationsFromReply(mine)
    products.value = list
    loading.value = false
  }

  const shownHeld = computed(() => heldShown(held.value))
  const cards = computed(() => methodCards(products.value))
  const showMethods = computed(() => offersMethods(held.value, applications.value))

  return { held, shownHeld, applications, products, cards, showMethods, loading, reload }
}
