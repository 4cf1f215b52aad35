// The certifications the signed-in account holds and has applied for.
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'

export function getMyCertifications() {
  return cloudApi.get<unknown>(apiPaths.certification.my, { showErrorMessage: false })
}
