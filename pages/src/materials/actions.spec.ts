import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import type { PublishForm } from './rules'
import type { MyPublication, MyPublicationDetail } from './types'

const market = vi.hoisted(() => ({ publish: vi.fn(), edit: vi.fn(), upload: vi.fn() }))
vi.mock('./market-api', () => ({ marketApi: market }))

import { CloudError } from '@/cloud/api'
import { ensureWorkingCopy, MaterialError, obtainFailureKey, submitPublish, uploadedThumbnail } from './actions'

const form: PublishForm = { name: ' 我的比分条 ', categoryId: 3, sportIds: [], mtrType: 'score_bar', priceType: 'free', price: 0, description: '' }
const thumb = 'data:image/png;base64,iVBORw0KGgo='

describe('publishing and the working copy', () => {
  let host: FakeBridge
  let stored: Map<string, Record<string, unknown>>
  const saves = () => host.calls.filter((c) => c.command === 'save_material').map((c) => c.args)

  beforeEach(() => {
    stored = new Map([['own-1', { name: '我的比分条', x: 0, y: 0, elements: [] }]])
    host = installFakeBridge({
      list_materials: () => [{ id: 'own-1', name: '我的比分条', mtr_type: 'score_bar', created_at: '', thumbnail: thumb }],
      load_material: ({ id }: Record<string, unknown>) => stored.get(String(id)) ?? new Error('素材不存在'),
      save_material: ({ id, doc }: Record<string, unknown>) => {
        stored.set(String(id), doc as Record<string, unknown>)
        return null
      },
    })
    market.publish.mockReset().mockResolvedValue({ id: 77 })
    market.upload.mockReset().mockResolvedValue({ filePath: '/uploads/t.png' })
  })
  afterEach(removeFakeBridge)

  it('a new publication marks its local material, which keeps its name, type and thumbnail', async () => {
    await submitPublish({ mode: 'create', localId: 'own-1', thumbnail: thumb, form })
    expect(market.publish).toHaveBeenCalledWith(expect.objectContaining({ name: '我的比分条', thumbnail: '/uploads/t.png' }))
    expect(saves()).toEqual([
      {
        id: 'own-1',
        name: '我的比分条',
        mtrType: 'score_bar',
        doc: { name: '我的比分条', x: 0, y: 0, elements: [], isMarketPublished: true, sourceMarketId: 77 },
        thumbnail: thumb,
      },
    ])
  })

  it('editing a publication twice reuses the working copy made the first time', async () => {
    const publication: MyPublication = { id: 42, name: '旧名', thumbnail: '/t/42.png', priceType: 'free', price: 0, status: 2, mtrType: 'score_bar' } as MyPublication
    const detail = { content: JSON.stringify({ name: '已发布' }), pendingContent: JSON.stringify({ name: '待审' }) } as MyPublicationDetail
    expect(await ensureWorkingCopy(publication, detail)).toBe('mm-42')
    stored.set('mm-42', { name: '改过的设计' })
    expect(await ensureWorkingCopy(publication, { ...detail, pendingContent: JSON.stringify({ name: '又一稿' }) })).toBe('mm-42')
    expect(saves()).toEqual([{ id: 'mm-42', name: '旧名', mtrType: 'score_bar', doc: { name: '待审' } }])
    expect(stored.get('mm-42')).toEqual({ name: '改过的设计' })
  })
})

// A failure the client has already shown (a non-quiet call's network toast or the cloud's text) gets no
// second message of the market's own; any other failure gets exactly one.
describe('one message for a failed market call', () => {
  const told = () => new CloudError('网络请求错误', { status: 502, told: true })
  const untold = () => new CloudError('timeout of 15000ms exceeded')

  it.each([
    ['the client showed the network error', told(), null],
    ['the cloud answered with its own text, shown by the client', new CloudError('素材已下架', { code: 4001, told: true }), null],
    ['a failure nobody has told', untold(), 'downloadFailed'],
    ['content that cannot be read', new MaterialError('parseFailed', '素材内容解析失败'), 'parseFailed'],
  ])('obtaining: %s', (_name, reason, key) => {
    expect(obtainFailureKey(reason)).toBe(key)
  })

  it.each([
    ['the client showed it', told, 'told'],
    ['nobody has told it', untold, 'thumbUploadFailed'],
  ])('a thumbnail upload that fails, %s', async (_name, failure, outcome) => {
    market.upload.mockReset().mockRejectedValue(failure())
    const reason = await uploadedThumbnail(thumb).catch((error: unknown) => error)
    expect(reason instanceof MaterialError ? reason.key : (reason as CloudError).told ? 'told' : 'other').toBe(outcome)
  })
})
