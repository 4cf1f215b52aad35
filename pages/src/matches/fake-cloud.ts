// A fake transport for tests: records every request and answers from a route table.
import type { CloudClient, CloudRequestOptions } from './cloud-client'

export interface SentRequest {
  method: 'GET' | 'DELETE' | 'POST' | 'PUT' | 'UPLOAD'
  path: string
  body?: unknown
  options?: CloudRequestOptions
}

export type FakeAnswer = (request: SentRequest) => unknown

export function createFakeCloud(answer: FakeAnswer = () => ({})): CloudClient & { sent: SentRequest[] } {
  const sent: SentRequest[] = []
  const run = <T>(request: SentRequest): Promise<T> => {
    sent.push(request)
    try {
      const reply = answer(request)
      return reply instanceof Error ? Promise.reject(reply) : Promise.resolve(reply as T)
    } catch (error) {
      return Promise.reject(error)
    }
  }
  return {
    sent,
    get: (path, options) => run({ method: 'GET', path, options }),
    delete: (path, options) => run({ method: 'DELETE', path, options }),
    post: (path, body, options) => run({ method: 'POST', path, body, options }),
    put: (path, body, options) => run({ method: 'PUT', path, body, options }),
    upload: (path, field, file, fields, options) => run({ method: 'UPLOAD', path, body: { field, file, fields }, options }),
  }
}
