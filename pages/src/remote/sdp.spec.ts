import { describe, expect, it } from 'vitest'
import { parse } from 'sdp-transform'
import chromiumOffer from './fixtures/offer-chromium156.sdp?raw'
import standinOffer from './fixtures/offer-standin.sdp?raw'
import { H264_LEVEL_EDITS, normalizeRemoteSDP, raiseH264Levels } from './sdp'

const lines = (sdp: string) => sdp.split('\r\n').filter(Boolean)

describe('normalizeRemoteSDP', () => {
  it.each([
    ['a Chromium 156 offer', chromiumOffer],
    ['the stand-in phone offer', standinOffer],
  ])('gives %s the sctpmap form and keeps every other line', (_, offer) => {
    const normalised = normalizeRemoteSDP(offer)
    const application = parse(normalised).media.find((m) => m.type === 'application')!
    expect(application.sctpmap).toEqual({ sctpmapNumber: 5000, app: 'webrtc-datachannel', maxMessageSize: 256 })
    expect(normalised).toContain('a=sctpmap:5000 webrtc-datachannel 256\r\n')
    expect(normalised).not.toMatch(/a=sctp-port|a=max-message-size/)
    const dropped = lines(offer).filter((l) => l.startsWith('a=sctp-port') || l.startsWith('a=max-message-size'))
    expect(dropped).toHaveLength(2)
    // Every other line survives (the writer may space a value differently), the H.264 profiles the answer
    // edits among them.
    const squeeze = (l: string) => l.replace(/\s+/g, '')
    const kept = new Set(lines(normalised))
    const keptSqueezed = new Set(lines(normalised).map(squeeze))
    expect(lines(offer).filter((l) => !dropped.includes(l) && !keptSqueezed.has(squeeze(l)))).toEqual([])
    expect(kept.has('a=fmtp:98 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f')).toBe(true)
    expect(kept.has('a=fmtp:103 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42001f')).toBe(true)
  })

  it('keeps an sctpmap that is there and still drops max-message-size', () => {
    const offer = 'v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=application 9 DTLS/SCTP 5000\r\na=sctpmap:5000 webrtc-datachannel 1024\r\na=max-message-size:1000\r\n'
    const normalised = normalizeRemoteSDP(offer)
    expect(normalised).toContain('a=sctpmap:5000 webrtc-datachannel 1024')
    expect(normalised).not.toContain('max-message-size')
  })

  it('is stable: a normalised offer normalises to itself', () => {
    const once = normalizeRemoteSDP(chromiumOffer)
    expect(normalizeRemoteSDP(once)).toBe(once)
  })
})

describe('raiseH264Levels', () => {
  const [[from98, to98], [from103, to103]] = H264_LEVEL_EDITS
  it.each([
    ['both profiles', `v=0\r\n${from98}\r\n${from103}\r\n`, `v=0\r\n${to98}\r\n${to103}\r\n`],
    ['only the first of a repeated line', `${from98}\r\n${from98}\r\n`, `${to98}\r\n${from98}\r\n`],
    ['nothing in a line that only starts like one', `${from98};x=1\r\n`, `${from98};x=1\r\n`],
    ['nothing in a VP8 answer', 'v=0\r\na=rtpmap:96 VP8/90000\r\n', 'v=0\r\na=rtpmap:96 VP8/90000\r\n'],
    ['lines ending in LF alone', `${from103}\n`, `${to103}\n`],
  ])('edits %s', (_, answer, expected) => {
    expect(raiseH264Levels(answer)).toBe(expected)
  })

  it('raises both H.264 profiles of a real offer from level 3.1 to 4.2 and touches nothing else', () => {
    const levels = (sdp: string) =>
      Object.fromEntries(
        parse(sdp).media.flatMap((m) =>
          (m.fmtp ?? []).map((f) => [f.payload, /profile-level-id=([0-9a-f]{6})/.exec(f.config)?.[1] ?? f.config]),
        ),
      )
    const before = levels(chromiumOffer)
    const after = levels(raiseH264Levels(chromiumOffer))
    // Profile kept (its first two bytes), level byte 0x1f (3.1) raised to 0x2a (4.2).
    expect([before[98], after[98]]).toEqual(['42e01f', '42e02a'])
    expect([before[103], after[103]]).toEqual(['42001f', '42002a'])
    expect({ ...after, 98: before[98], 103: before[103] }).toEqual(before)
  })
})
