import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { CloudError } from '@/cloud/api'
import { i18n } from '@/shell/catalogue'

const fakes = vi.hoisted(() => ({ uploadImage: vi.fn(), toastError: vi.fn() }))
vi.mock('./games-api', () => ({ uploadImage: fakes.uploadImage }))
vi.mock('./notify', () => ({ toastError: fakes.toastError }))

import ImageUpload from './ImageUpload.vue'

const fiveMegabytes = 5 * 1024 * 1024

// A picked file of that type and size; only its size and type matter before the upload.
async function pick(wrapper: ReturnType<typeof mount>, type: string, size: number): Promise<void> {
  const file = new File([new Uint8Array(0)], 'cover', { type })
  Object.defineProperty(file, 'size', { value: size })
  const input = wrapper.get('[data-image-input]').element as HTMLInputElement
  Object.defineProperty(input, 'files', { value: [file], configurable: true })
  input.dispatchEvent(new Event('change'))
  await flushPromises()
}

describe('the event cover upload', () => {
  beforeEach(() => {
    fakes.uploadImage.mockReset()
    fakes.toastError.mockReset()
  })

  const mountUpload = () =>
    mount(ImageUpload, {
      props: { modelValue: '', accept: 'image/png,image/jpeg,image/jpg', maxBytes: fiveMegabytes, sizeMessage: '图片大小不能超过5MB' },
      global: { plugins: [i18n] },
    })

  it.each([
    ['a PNG of exactly 5 MB is uploaded', 'image/png', fiveMegabytes, 'https://files/cover.png', null],
    ['a JPEG is uploaded', 'image/jpeg', 1024, 'https://files/cover.png', null],
    ['one byte over 5 MB is refused with the size message', 'image/png', fiveMegabytes + 1, null, '图片大小不能超过5MB'],
    ['a GIF is refused', 'image/gif', 1024, null, '图片上传失败'],
    ['a file of no type is refused', '', 1024, null, '图片上传失败'],
  ])('%s', async (_name, type, size, stored, toast) => {
    fakes.uploadImage.mockResolvedValue('https://files/cover.png')
    const upload = mountUpload()
    await pick(upload, type, size)
    expect(fakes.uploadImage).toHaveBeenCalledTimes(stored ? 1 : 0)
    expect(upload.emitted('update:modelValue')).toEqual(stored ? [[stored]] : undefined)
    expect(fakes.toastError.mock.calls).toEqual(toast ? [[toast]] : [])
  })

  it.each([
    ['a failed upload says so', new Error('图片上传失败'), [['图片上传失败']]],
    // The cloud client has shown the server's text, the network failure or the lost sign-in already.
    ['a failure the client has told adds no second message', new CloudError('网络请求错误', { status: 503, told: true }), []],
  ])('%s and keeps the image shown before', async (_name, failure, toasts) => {
    fakes.uploadImage.mockRejectedValue(failure)
    // An edited event's cover: a replacement that failed must not wipe it and then ask for a cover.
    const upload = mount(ImageUpload, {
      props: { modelValue: 'event/cover-old.png', accept: 'image/png', maxBytes: fiveMegabytes, sizeMessage: '' },
      global: { plugins: [i18n] },
    })
    await pick(upload, 'image/png', 1024)
    expect(fakes.toastError.mock.calls).toEqual(toasts)
    expect(upload.emitted('update:modelValue')).toBeUndefined()
    expect(upload.find('img').attributes('src')).toContain('cover-old.png')
  })

  // The form holds its save while the box says an upload runs; a box that goes away mid-upload frees it,
  // and its late result reaches no form.
  it.each([
    ['a finished upload', 'resolve', false, ['https://files/logo.png']],
    ['a failed upload', 'reject', false, []],
    ['an upload whose box goes away first', 'resolve', true, []],
  ])('%s reports the upload running, then over', async (_name, outcome, unmountFirst, stored) => {
    let settle: (ok: boolean) => void = () => undefined
    fakes.uploadImage.mockReturnValue(new Promise((resolve, reject) => (settle = (ok) => (ok ? resolve('https://files/logo.png') : reject(new Error('503'))))))
    // Listeners of its own: the wrapper forgets what a component emitted once it is unmounted.
    const seen = { uploading: [] as boolean[], stored: [] as string[] }
    const upload = mount(ImageUpload, {
      props: {
        modelValue: '', accept: 'image/png', maxBytes: fiveMegabytes, sizeMessage: '',
        'onUpdate:uploading': (value: boolean) => seen.uploading.push(value),
        'onUpdate:modelValue': (value: string) => seen.stored.push(value),
      },
      global: { plugins: [i18n] },
    })
    await pick(upload, 'image/png', 1024)
    expect(seen.uploading).toEqual([true])
    if (unmountFirst) upload.unmount()
    settle(outcome === 'resolve')
    await flushPromises()
    expect(seen.uploading).toEqual([true, false])
    expect(seen.stored).toEqual(stored)
  })
})

