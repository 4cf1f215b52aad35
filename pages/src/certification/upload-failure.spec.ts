import { describe, expect, it } from 'vitest'
import { CloudError } from '@/cloud/api'
import { uploadFailureText } from './upload-failure'

describe('the toast of a failed upload', () => {
  it.each([
    ['a refusal the cloud answered shows its text', new CloudError('文件过大', { code: 400, status: 200 }), '文件过大'],
    ['a refusal without a text shows ours', new CloudError('', { code: 500, status: 200 }), '上传失败'],
    ['no reply shows ours', new CloudError('timeout of 60000ms exceeded'), '上传失败'],
    ['an HTTP failure shows ours', new CloudError('HTTP 502', { status: 502 }), '上传失败'],
    ['a local failure shows ours', new Error('the upload gave no path'), '上传失败'],
    ['a lost sign-in, already announced, shows nothing', new CloudError('登录过期，请重新登录', { code: 401 }), null],
  ])('%s', (_name, error, shown) => {
    expect(uploadFailureText(error, '上传失败')).toBe(shown)
  })
})
