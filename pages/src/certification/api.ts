// The certifications the signed-in account holds and has applied for.
import { cloudApi } from '@/cloud/api'

export function getMyCertifications() {
  return cloudApi.get<unknown>('/user/certification/my', { showErrorMessage: false })
}
