// The documents the sign-in page opens in the system's browser. They live on the maker's web site, the
// same configured origin that serves the scan-login page.
import { pageConfig } from '@/bridge'

export type LoginDocument = 'agreement' | 'privacy' | 'help'

const documentPaths: Record<LoginDocument, string> = {
  agreement: '/service-agreement',
  privacy: '/privacy-policy',
  help: '/login-help',
}

export function webOrigin(): string {
  return pageConfig().scanLoginOrigin.replace(/\/+$/, '')
}

export function documentUrl(document: LoginDocument): string {
  return webOrigin() + documentPaths[document]
}
