import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '@/bridge/fake'
import type { PublishForm } from './rules'
import type { MyPublication, MyPublicationDetail } from './types'

const market = vi.hoisted(() => ({ publish: vi.fn(), edit: vi.fn(), upload: vi.fn() }))
vi.mock('./market-api', () => ({ marketApi: market }))

import { ensureWorkingCopy, submitPublish } from './actions'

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
