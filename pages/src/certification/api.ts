// The certification centre's cloud calls. Reads that fail quietly return empty lists to their callers;
// the others show the client's toast. Ids that go into a path must be positive whole numbers.
import { cloudApi } from '@/cloud/api'
import type { MultipartFile } from '@/cloud/body'
import { apiPaths } from '@/cloud/paths'
import {
  codeNamesFromReply,
  isPlainObject,
  mediaAccountsFromReply,
  num,
  organizationStatusFromReply,
  positiveId,
  productDetailFromReply,
  productsFromReply,
  serviceTreeFromReply,
  sportsFromReply,
  text,
  type OrganizationStatus,
  type ProductDetail,
} from './records'

const quiet = { showErrorMessage: false }

export function getMyCertifications() {
  return cloudApi.get<unknown>(apiPaths.certification.my, quiet)
}

function pathId(id: unknown): number {
  const valid = positiveId(id)
  if (valid === null) throw new Error(`not an id: ${String(id)}`)
  return valid
}

export async function listProducts(subjectType?: string) {
  const options = subjectType ? { params: { subjectType } } : {}
  return productsFromReply(await cloudApi.get(apiPaths.certification.list, options))
}

export async function getProductDetail(id: number): Promise<ProductDetail | null> {
  return productDetailFromReply(await cloudApi.get(apiPaths.certification.byId(pathId(id))))
}

export interface ApplyBody {
  certificationId: number
  applyType: 'initial'
  typeCode: string
  typeCodes: string[]
  organizationId: number
  organizationApplicationId: number
  formData: string
  serviceIds: number[]
  sportIds: number[]
}

export async function applyCertification(body: ApplyBody): Promise<{ cashierOrderNo: string; payAmount: number }> {
  const reply = await cloudApi.post(apiPaths.certification.apply, body)
  const raw = isPlainObject(reply) ? reply : {}
  return { cashierOrderNo: text(raw.cashierOrderNo), payAmount: num(raw.payAmount) }
}

export interface ResubmitBody {
  id: number
  typeCode: string
  typeCodes: string[]
  formData: string
  serviceIds: number[]
  sportIds: number[]
}

export function resubmitCertification(body: ResubmitBody) {
  return cloudApi.post(apiPaths.certification.resubmit, body)
}

export async function payCertification(id: number): Promise<{ payStatus: number; cashierOrderNo: string }> {
  const reply = await cloudApi.post(apiPaths.certification.pay, { id })
  const raw = isPlainObject(reply) ? reply : {}
  return { payStatus: num(raw.payStatus), cashierOrderNo: text(raw.cashierOrderNo) }
}

export function cancelCertification(id: number) {
  return cloudApi.post(apiPaths.certification.cancel, { id })
}

export async function getOrganizationStatus(): Promise<OrganizationStatus> {
  return organizationStatusFromReply(await cloudApi.get(apiPaths.organization.root))
}

export async function listOrganizationTypes() {
  return codeNamesFromReply(await cloudApi.get(apiPaths.organization.typeList))
}

export async function listServices() {
  return serviceTreeFromReply(await cloudApi.get(apiPaths.organization.serviceList))
}

export interface OrganizationApplyBody {
  name: string
  type: string
  contactName: string
  contactPhone: string
  licenseNo: string
  licenseFile: string
  logo: string
  address: string
}

export function applyOrganization(body: OrganizationApplyBody) {
  return cloudApi.post(apiPaths.organization.apply, body)
}

export async function listSports() {
  return sportsFromReply(await cloudApi.get(apiPaths.sport.list, { params: { page: 1, size: 100 }, ...quiet }))
}

export async function listMediaAccounts() {
  return mediaAccountsFromReply(await cloudApi.get(apiPaths.mediaAccount.list, quiet))
}

export interface MediaAccountBody {
  platform: string
  accountId: string
  nickname: string
  fansCount: number
  screenshot: string
}

export function addMediaAccount(body: MediaAccountBody) {
  return cloudApi.post(apiPaths.mediaAccount.root, body)
}

export function deleteMediaAccount(id: number) {
  return cloudApi.delete(apiPaths.mediaAccount.byId(pathId(id)))
}

// The stored path of an uploaded image: `filePath`, else `url`. Quiet: the caller shows the one toast.
export async function uploadCertificationFile(file: MultipartFile): Promise<string> {
  const reply = await cloudApi.upload(apiPaths.upload, 'file', file, { uploadSource: 'certification' }, quiet)
  const raw = isPlainObject(reply) ? reply : {}
  const path = text(raw.filePath) || text(raw.url)
  if (!path) throw new Error('the upload gave no path')
  return path
}
