// The one toast of a failed image upload. The upload runs quiet so the cloud client shows nothing of its
// own: a failure the cloud answered gives the cloud's text, anything else (no reply, no stored path, a
// file that could not be read) ours. A lost sign-in has already been announced by the client.
import { CloudError } from '@/cloud/api'

export function uploadFailureText(error: unknown, ours: string): string | null {
  if (error instanceof CloudError && error.code !== undefined) {
    if (error.code === 401) return null
    return error.message || ours
  }
  return ours
}
