import { describe, expect, it } from 'vitest'
import { isSrtPeerAddress, isStreamAddress, refusedAddressLine, streamAddressMaxLength } from './stream-addresses'

// A well-formed address of the given length.
const ofLength = (prefix: string, length: number) => prefix + 'a'.repeat(length - prefix.length)

describe('stream addresses from outside', () => {
  it.each([
    ['rtmp://relay.example.com:1935/live/abc?key=1', true],
    ['RTMPS://relay.example.com/live', true],
    ['https://cdn.example.com/a/b.m3u8', true],
    ['http://10.0.0.5:8080/stop?id=3', true],
    ['srt://[2001:db8::1]:9000?streamid=x', true],
    ['rtsp://user:pw@cam.local:554/stream1', true],
    ['rtmp://play', true],
    ['file:///etc/passwd', false],
    ['javascript:x', false],
    ['ftp://example.com/a', false],
    ['data:text/html,hi', false],
    ['rtmp:///live', false],
    ['rtmp://host:0/live', false],
    ['rtmp://host:70000/live', false],
    ['rtmp://ho st/live', false],
    ['rtmp://host/live\nx', false],
    [' rtmp://host/live', false],
    ['//host/live', false],
    ['host/live', false],
    ['', false],
  ])('%j is a stream address: %s', (text, accepted) => {
    expect(isStreamAddress(text)).toBe(accepted)
  })

  it.each([
    ['at the length limit', true, ofLength('https://cdn.example.com/', streamAddressMaxLength)],
    ['one over the length limit', false, ofLength('https://cdn.example.com/', streamAddressMaxLength + 1)],
    ['of 70 KB', false, ofLength('rtmp://relay.example.com/live?key=', 70_000)],
  ])('an address %s is a stream address: %s', (_name, accepted, text) => {
    expect(isStreamAddress(text)).toBe(accepted)
  })

  it('an SRT peer address over the length limit is refused', () => {
    expect(isSrtPeerAddress(ofLength('srt://203.0.113.7:40000?streamid=', streamAddressMaxLength))).toBe(true)
    expect(isSrtPeerAddress(ofLength('srt://203.0.113.7:40000?streamid=', streamAddressMaxLength + 1))).toBe(false)
  })

  it.each([
    ['203.0.113.7:40000', true],
    ['phone.example.com:9000', true],
    ['[2001:db8::1]:9000', true],
    ['srt://203.0.113.7:40000', true],
    ['203.0.113.7', false],
    ['203.0.113.7:0', false],
    ['203.0.113.7:40000/x', false],
    ['rtmp://203.0.113.7:40000', false],
    ['file:///etc/passwd', false],
  ])('%j is an SRT peer address: %s', (text, accepted) => {
    expect(isSrtPeerAddress(text)).toBe(accepted)
  })

  it('logs a refused address on one line, cut short', () => {
    const line = refusedAddressLine('play_url', `javascript:${'x'.repeat(300)}\n`)
    expect(line).not.toContain('\n')
    expect(line.length).toBeLessThan(200)
    expect(line).toContain('play_url')
  })

  it('logs a refused long address with its length, cut short', () => {
    const line = refusedAddressLine('pushUrl', ofLength('rtmp://relay.example.com/live?key=', 70_000))
    expect(line.length).toBeLessThan(250)
    expect(line).toContain('70000 characters long, over 4096')
  })
})
