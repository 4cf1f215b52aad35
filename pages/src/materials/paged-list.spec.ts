import { describe, expect, it, vi } from 'vitest'
import { createPagedList, walkPurchased } from './paged-list'
import type { PageReply } from './types'
import { deferred } from '@/shell/deferred'

describe('paged list', () => {
  it('applies only the latest load and moves the page only after success', async () => {
    const calls: Array<{ page: number; reply: ReturnType<typeof deferred<PageReply<number>>> }> = []
    const list = createPagedList<number>((page) => {
      const reply = deferred<PageReply<number>>()
      calls.push({ page, reply })
      return reply.promise
    }, 2)
    const slow = list.reload()
    const fast = list.reload()
    calls[1].reply.resolve({ total: 5, list: [1, 2] })
    await fast
    calls[0].reply.resolve({ total: 9, list: [8, 9] })
    await slow
    expect(list.state).toMatchObject({ list: [1, 2], total: 5, page: 1, loading: false })

    const failing = list.more()
    void list.more() // ignored while a page loads
    expect(calls).toHaveLength(3)
    calls[2].reply.reject(new Error('offline'))
    await failing
    expect(list.state).toMatchObject({ list: [1, 2], page: 1, loadingMore: false, known: true, failed: true })

    const next = list.more()
    expect(calls[3].page).toBe(2)
    calls[3].reply.resolve({ total: 5, list: [3, 4] })
    await next
    expect(list.state).toMatchObject({ list: [1, 2, 3, 4], page: 2, failed: false })
    expect(list.hasMore()).toBe(true)
  })

  it('is not known before an answer; a failed filter keeps the list, says so, and the retry loads that page again', async () => {
    const replies: Array<PageReply<string> | Error> = [{ total: 1, list: ['免费'] }, new Error('HTTP 502'), new Error('HTTP 502'), { total: 0, list: [] }]
    const pages: number[] = []
    const list = createPagedList<string>(async (page) => {
      pages.push(page)
      const reply = replies.shift()!
      if (reply instanceof Error) throw reply
      return reply
    }, 12)
    expect(list.state).toMatchObject({ known: false, failed: false })
    await list.reload()
    await list.reload()
    expect(list.state).toMatchObject({ list: ['免费'], known: true, failed: true, loading: false })
    await list.retry()
    expect(list.state).toMatchObject({ list: ['免费'], failed: true })
    await list.retry()
    expect(list.state).toMatchObject({ list: [], known: true, failed: false })
    expect(pages).toEqual([1, 1, 1, 1])
  })
})

describe('purchased walk', () => {
  const pages = (sizes: number[], total?: number) =>
    vi.fn(async (page: number, size: number) => ({
      total,
      list: Array.from({ length: sizes[page - 1] ?? 0 }, (_, i) => ({ materialId: (page - 1) * size + i + 1 })),
    }))

  it.each([
    ['stops at a short page without total', [50, 50, 3], undefined, 3, 103],
    ['stops when the pages cover total', [50, 50], 100, 2, 100],
    ['stops at an empty page', [50, 0], undefined, 2, 50],
    ['stops at the page cap', Array(100).fill(50), undefined, 40, 2000],
  ])('%s', async (_name, sizes, total, calls, ids) => {
    const fetch = pages(sizes, total)
    const found = await walkPurchased(fetch)
    expect(fetch).toHaveBeenCalledTimes(calls)
    expect(found.size).toBe(ids)
  })

  it('rejects when a page fails, so the caller keeps its set', async () => {
    const fetch = vi.fn(async (page: number) => {
      if (page === 2) throw new Error('offline')
      return { list: Array.from({ length: 50 }, (_, i) => ({ materialId: i })) }
    })
    await expect(walkPurchased(fetch)).rejects.toThrow('offline')
  })
})
