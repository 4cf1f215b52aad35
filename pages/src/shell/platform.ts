// The platform name the pages branch on ("win32", "darwin", "linux"), asked once per page.
import { osPlatform } from '@/bridge'

export function platformFromOs(name: string): string {
  if (name === 'windows') return 'win32'
  if (name === 'macos') return 'darwin'
  return name
}

export function platformFromUserAgent(agent: string): string {
  if (agent.includes('Windows')) return 'win32'
  if (agent.includes('Mac')) return 'darwin'
  return 'linux'
}

let answer: Promise<string> | undefined

export function platformName(): Promise<string> {
  answer ??= osPlatform().then(platformFromOs, () => platformFromUserAgent(navigator.userAgent))
  return answer
}
