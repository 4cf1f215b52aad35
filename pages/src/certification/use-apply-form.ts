// The apply view's state and loads: the products of the subject, the selected product's detail (a reply
// applies only while its product is still the selected one), the application being changed and its values
// taken once, the onboarding state, services, sports and media accounts.
import { computed, reactive, ref } from 'vue'
import { toldByClient } from '@/cloud/api'
import { createLatestRequest } from '@/shell/latest-request'
import { t } from '@/shell/catalogue'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { toast } from '@/shell/toast'
import {
  getMyCertifications,
  getOrganizationStatus,
  getProductDetail,
  listMediaAccounts,
  listProducts,
  listServices,
  listSports,
} from './api'
import { carriedValues, onboardingFrom, subjectOf, type Onboarding, type OnboardingDetails, type Subject } from './apply-rules'
import {
  applicationsFromReply,
  type Application,
  type FormValues,
  type MediaAccount,
  type Named,
  type OrganizationStatus,
  type Product,
  type ProductDetail,
  type ServiceNode,
} from './records'

export interface ApplyOptions {
  subject: Subject
  tiedApplicationId: number
  modifyId: number
  // What the organisation gave at onboarding just before this view opened, if anything.
  carried?: OnboardingDetails | null
}

interface Prefill {
  productId: number
  typeCode: string
  typeCodes: string[]
  values: FormValues
}

export function useApplyForm(options: ApplyOptions, onLeave: () => void) {
  const subject = ref<Subject>(options.subject)
  const modify = ref<Application | null>(null)
  const products = ref<Product[]>([])
  const selectedId = ref(0)
  const detail = ref<ProductDetail | null>(null)
  const detailLoading = ref(false)
  const values = reactive<FormValues>({})
  const orgType = ref('')
  const identityTags = ref<string[]>([])
  const serviceIds = ref<number[]>([])
  const sportIds = ref<number[]>([])
  const services = ref<ServiceNode[]>([])
  const sports = ref<Named[]>([])
  const accounts = ref<MediaAccount[]>([])
  const onboarding = ref<Onboarding>({ state: 'unknown', organizationId: 0, applicationId: 0 })
  const loading = ref(true)
  let prefill: Prefill | null = null
  let carried: OnboardingDetails | null = options.carried ?? null
  // Set once the user picks a type, which onboarding details then leave alone.
  let typePicked = false
  const detailRequest = createLatestRequest()
  const onboardingRequest = createLatestRequest()
  let onboardingRead: Promise<void> | null = null

  const isOrg = computed(() => subject.value === 'org')

  async function loadProducts(): Promise<boolean> {
    try {
      products.value = await listProducts(subject.value)
    } catch (error) {
      products.value = []
      // The list is not a quiet call: the client has told this failure, and "no products" would be untrue.
      if (!toldByClient(error)) toast.warning(t('certification.apply.productsNotRead'))
      return false
    }
    if (!products.value.length) {
      toast.warning(t('certification.apply.noProducts'))
      return false
    }
    return true
  }

  function readOnboarding(): Promise<void> {
    if (!onboardingRead && isOrg.value && !modify.value) onboardingRead = loadOnboarding()
    return onboardingRead ?? Promise.resolve()
  }

  async function loadOnboarding(): Promise<void> {
    const ticket = onboardingRequest.begin()
    if (options.tiedApplicationId > 0) {
      onboarding.value = onboardingFrom(options.tiedApplicationId, null)
      return
    }
    let found: Onboarding
    try {
      found = onboardingFrom(0, await getOrganizationStatus())
    } catch {
      // Not read is not "never applied": the form says so and reads again on a retry or a submit.
      found = { state: 'unread', organizationId: 0, applicationId: 0 }
      if (onboardingRequest.isCurrent(ticket)) onboardingRead = null
    }
    if (onboardingRequest.isCurrent(ticket)) onboarding.value = found
  }

  // Waits for the onboarding state a submit depends on; nothing to wait for once it is known.
  async function onboardingReady(): Promise<void> {
    if (onboarding.value.state === 'unknown' || onboarding.value.state === 'unread') await readOnboarding()
  }

  // The onboarding details fill what is still empty; their type replaces only a type the user did not pick.
  function applyCarried(): void {
    const found = detail.value
    if (!carried || !found || !isOrg.value) return
    Object.assign(values, carriedValues(found.formFields, values, carried))
    const type = carried.type
    if (!typePicked && type && found.types.some((item) => item.code === type)) orgType.value = type
  }

  // The organisation onboarded while this form was open: the form keeps everything typed and takes the
  // new onboarding state (from the status read after the onboarding) and the details given there. A status
  // that could not be read after the onboarding (null) is not "not onboarded": the form says it could not be
  // read, and a retry or a submit reads it again.
  function onboarded(status: OrganizationStatus | null, details: OnboardingDetails | null): void {
    if (details) carried = details
    applyCarried()
    if (!isOrg.value || modify.value) return
    onboardingRequest.begin()
    onboardingRead = status ? Promise.resolve() : null
    onboarding.value = status ? onboardingFrom(0, status) : { state: 'unread', organizationId: 0, applicationId: 0 }
  }

  function pickOrgType(code: string): void {
    typePicked = true
    orgType.value = code
  }

  async function selectProduct(id: number): Promise<void> {
    if (id === selectedId.value && detail.value) return
    selectedId.value = id
    detail.value = null
    const ticket = detailRequest.begin()
    detailLoading.value = true
    // A new product clears the chosen identity tags and type; the application's own values come back once.
    identityTags.value = []
    orgType.value = ''
    typePicked = false
    void readOnboarding()
    try {
      const found = await getProductDetail(id)
      if (!detailRequest.isCurrent(ticket) || selectedId.value !== id) return
      detail.value = found
      const taken = prefill
      prefill = null
      for (const key of Object.keys(values)) delete values[key]
      for (const field of found?.formFields ?? []) {
        values[field.key] = taken && Object.hasOwn(taken.values, field.key) ? taken.values[field.key] : ''
      }
      if (isOrg.value) orgType.value = taken?.typeCode || found?.types[0]?.code || ''
      else identityTags.value = taken ? (taken.typeCodes.length ? [...taken.typeCodes] : taken.typeCode ? [taken.typeCode] : []) : []
      if (!taken) applyCarried()
    } catch {
      // The client has shown why; the product stays selected without its detail.
    } finally {
      if (detailRequest.isCurrent(ticket)) detailLoading.value = false
    }
  }

  // The choices and the accounts: a list that could not be read keeps what it showed and says so (a
  // producer told "no accounts yet" would add the same account again).
  const servicesRead = createReadTracker(reactive(unreadStatus()))
  const sportsRead = createReadTracker(reactive(unreadStatus()))
  const accountsRead = createReadTracker(reactive(unreadStatus()))

  async function reloadAccounts(): Promise<void> {
    await accountsRead.run(listMediaAccounts, (list) => (accounts.value = list))
  }

  async function reloadServices(): Promise<void> {
    if (isOrg.value) await servicesRead.run(listServices, (list) => (services.value = list))
  }

  async function reloadSports(): Promise<void> {
    await sportsRead.run(listSports, (list) => (sports.value = list))
  }

  async function start(): Promise<void> {
    loading.value = true
    try {
      if (options.modifyId > 0) {
        let found: Application | undefined
        try {
          found = applicationsFromReply(await getMyCertifications()).find((a) => a.id === options.modifyId)
        } catch {
          // Not read is not "no longer modifiable".
          toast.warning(t('certification.apply.applicationNotRead'))
          onLeave()
          return
        }
        if (!found || found.status !== 3) {
          toast.warning(t('certification.apply.notModifiable'))
          onLeave()
          return
        }
        modify.value = found
        subject.value = subjectOf(found.subjectType)
        prefill = {
          productId: found.certificationId,
          typeCode: found.typeCode,
          typeCodes: found.typeCodes,
          values: found.formData,
        }
        serviceIds.value = [...found.serviceIds]
        sportIds.value = [...found.sportIds]
      }
      if (await loadProducts()) {
        const wanted = prefill ? products.value.find((p) => p.id === prefill?.productId) : undefined
        void selectProduct((wanted ?? products.value[0]).id)
      }
      await Promise.all([reloadServices(), reloadSports(), reloadAccounts()])
    } finally {
      loading.value = false
    }
  }

  return {
    subject,
    isOrg,
    modify,
    products,
    selectedId,
    detail,
    detailLoading,
    values,
    orgType,
    identityTags,
    serviceIds,
    sportIds,
    services,
    sports,
    accounts,
    onboarding,
    loading,
    start,
    selectProduct,
    reloadAccounts,
    reloadServices,
    reloadSports,
    servicesRead: servicesRead.status,
    sportsRead: sportsRead.status,
    accountsRead: accountsRead.status,
    onboardingReady,
    readOnboarding,
    onboarded,
    pickOrgType,
  }
}
