// Where the cloud lives. The host hands the origins over with the page (they are build-time settings);
// tests set their own.
import { pageConfig } from '@/bridge'

export interface CloudSettings {
  apiOrigin: string // scheme, host and port of the REST API, no trailing "/"
  wsUrl: string // the WebSocket address, path included
  storageOrigin: string // where uploaded files are served from
}

const settings: CloudSettings = { apiOrigin: '', wsUrl: '', storageOrigin: '' }
let configured = false

export function configureCloud(values: Partial<CloudSettings>): void {
  configured = true
  for (const key of Object.keys(values) as Array<keyof CloudSettings>) {
    const value = values[key]
    if (typeof value === 'string') settings[key] = value.replace(/\/+$/, '')
  }
}

export function cloudSettings(): Readonly<CloudSettings> {
  if (!configured) {
    const given = pageConfig()
    configureCloud({ apiOrigin: given.cloudApiOrigin, wsUrl: given.cloudWsOrigin, storageOrigin: given.storageOrigin })
  }
  return settings
}

// The origin of an absolute http(s) URL in lower case, or '' when it has none.
export function originOf(url: string): string {
  try {
    const parsed = new URL(url)
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.origin.toLowerCase() : ''
  } catch {
    return ''
  }
}
