// Sign-in calls. Failures show the cloud client's toast (the server's own text).
import { cloudApi } from '@/cloud/api'
import type { SignInReply } from './rules'

export const signInApi = {
  sendCode: (phone: string) => cloudApi.post('/user/auth/sendCode', { phone }),
  loginByCode: (phone: string, code: string) => cloudApi.post<SignInReply>('/user/auth/loginByCode', { phone, code }),
  login: (phone: string, password: string, code?: string) =>
    cloudApi.post<SignInReply>('/user/auth/login', code === undefined ? { phone, password } : { phone, password, code }),
  createQr: () => cloudApi.post<{ qrToken?: unknown }>('/user/auth/qr/create'),
  qrStatus: (qrToken: string) => cloudApi.post<unknown>('/user/auth/qr/status', { qrToken }),
}
