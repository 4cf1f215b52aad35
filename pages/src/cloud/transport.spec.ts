import { afterEach, describe, expect, it } from 'vitest'
import { installFakeBridge } from '@/bridge/fake'
import { bytesToBase64 } from './bytes'
import { hostTransport, joinHeaders } from './transport'

afterEach(() => {
  delete (window as { __velko?: unknown }).__velko
})

describe('host transport', () => {
  it('sends bytes as base64 and reads the reply\'s bytes, status and headers back', async () => {
    const sent = Uint8Array.from({ length: 300 }, (_, i) => i % 256)
    const back = Uint8Array.from([0, 255, 10, 13, 128])
    const bridge = installFakeBridge({
      'http.fetch': (args: Record<string, unknown>) => ({
        status: 201,
        url: String(args.url),
        headers: [['X-New-Token', 'n'], ['Set-Cookie', 'a'], ['set-cookie', 'b']],
        body: bytesToBase64(back),
      }),
    })
    const reply = await hostTransport.send({ id: 7, method: 'POST', url: 'http://api.test/x', headers: { A: '1' }, body: sent })
    const call = bridge.calls.find((c) => c.command === 'http.fetch')
    expect(call?.args).toEqual({ id: 7, method: 'POST', url: 'http://api.test/x', headers: [['A', '1']], body: bytesToBase64(sent) })
    expect(reply.status).toBe(201)
    expect(Array.from(reply.body)).toEqual(Array.from(back))
    expect(reply.headers).toEqual({ 'x-new-token': 'n', 'set-cookie': 'a, b' })
  })

  it('a host failure rejects, with no reply', async () => {
    installFakeBridge({ 'http.fetch': new Error('url not allowed by the HTTP scope: x') })
    await expect(hostTransport.send({ id: 1, method: 'GET', url: 'x', headers: {}, body: null })).rejects.toThrow('not allowed')
  })

  it('large bodies survive the base64 round trip', () => {
    const big = Uint8Array.from({ length: 200_000 }, (_, i) => (i * 7) % 256)
    expect(Buffer.from(bytesToBase64(big), 'base64').equals(Buffer.from(big))).toBe(true)
  })

  it('joins repeated headers under one lower-case name', () => {
    expect(joinHeaders([['A', '1'], ['a', '2'], ['B', '3']])).toEqual({ a: '1, 2', b: '3' })
  })
})
