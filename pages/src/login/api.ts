// Sign-in calls. Failures show the cloud client's toast (the server's own text).
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'
import type { SignInReply } from './rules'

export const signInApi = {
  sendCode: (phone: string) => cloudApi.post(apiPaths.auth.sendCode, { phone }),
  loginByCode: (phone: string, code: string) => cloudApi.post<SignInReply>(apiPaths.auth.loginByCode, { phone, code }),
  login: (phone: string, password: string, code?: string) =>
    cloudApi.post<SignInReply>(apiPaths.auth.login, code === undefined ? { phone, password } : { phone, password, code }),
  createQr: () => cloudApi.post<{ qrToken?: unknown }>(apiPaths.auth.qrCreate),
  qrStatus: (qrToken: string) => cloudApi.post<unknown>(apiPaths.auth.qrStatus, { qrToken }),
}
