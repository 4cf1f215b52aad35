// The texts the cloud client shows itself. The shell's catalogue holds the same keys under `common`; the
// client asks the shell's translator first and falls back to these.
export const cloudMessages = {
  'zh-cn': {
    common: {
      failed: '操作失败',
      networkError: '网络请求错误',
      timeout: '请求超时，请稍后重试',
      serverError: '服务暂时不可用，请稍后重试',
      loginExpired: '登录过期，请重新登录',
    },
  },
  en: {
    common: {
      failed: 'Failed',
      networkError: 'Network error',
      timeout: 'The request timed out, please try again later',
      serverError: 'The service is temporarily unavailable, please try again later',
      loginExpired: 'Session expired, please sign in again',
    },
  },
} as const

export type CloudMessageKey = 'common.failed' | 'common.networkError' | 'common.timeout' | 'common.serverError' | 'common.loginExpired'

export function defaultCloudText(key: CloudMessageKey): string {
  const name = key.slice('common.'.length) as keyof (typeof cloudMessages)['zh-cn']['common']
  return cloudMessages['zh-cn'].common[name]
}
