import { beforeEach, describe, expect, it } from 'vitest'
import standinOffer from './fixtures/offer-standin.sdp?raw'
import { EMPTY_ANSWER, IDLE_PARAMS, PEER_NOT_READY, WebRTCPeer, type PeerConnectionCtor } from './peer'
import { FakePeerConnection, FakeStream } from './test-fakes'

const Connection = FakePeerConnection as unknown as PeerConnectionCtor
const makePeer = (options = {}) => new WebRTCPeer('receiver', { peerConnection: Connection, ...options })
const connectionOf = (peer: WebRTCPeer) => peer.peerConnection as unknown as FakePeerConnection

beforeEach(() => {
  FakePeerConnection.created = []
})

describe('WebRTCPeer', () => {
  it.each([
    ['the defaults', {}, [{ urls: 'stun:a:19302' }]],
    ['given servers in place of the defaults', { configuration: { iceServers: [{ urls: 'stun:b:1' }] } }, [{ urls: 'stun:b:1' }]],
    ['other options merged over the defaults', { configuration: { bundlePolicy: 'max-bundle' } }, [{ urls: 'stun:a:19302' }]],
  ])('configures %s', (_, options, servers) => {
    const peer = makePeer({ defaultIceServers: [{ urls: 'stun:a:19302' }], ...options })
    peer.initialize()
    expect(connectionOf(peer).configuration?.iceServers).toEqual(servers)
  })

  it.each([
    ['an answer', (p: WebRTCPeer) => p.handleOfferAndCreateAnswer('v=0')],
    ['a candidate', (p: WebRTCPeer) => p.addIceCandidate({ candidate: '' })],
    ['a stream', async (p: WebRTCPeer) => p.addLocalStream(new FakeStream() as unknown as MediaStream)],
  ])('refuses %s before its connection exists', async (_, act) => {
    await expect(act(makePeer())).rejects.toThrow(PEER_NOT_READY)
  })

  it('answers with the normalised offer set, the edited answer set and the normalised answer returned', async () => {
    const peer = makePeer()
    peer.initialize()
    const pc = connectionOf(peer)
    pc.answerSdp =
      'v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=video 9 UDP/TLS/RTP/SAVPF 98\r\n' +
      'a=fmtp:98 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n' +
      'm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=sctp-port:5000\r\na=max-message-size:262144\r\n'
    const answer = await peer.handleOfferAndCreateAnswer(standinOffer)
    expect(pc.remoteDescription?.sdp).toContain('a=sctpmap:5000 webrtc-datachannel 256')
    expect(pc.localDescription?.sdp).toContain('profile-level-id=42e02a')
    expect(pc.localDescription?.sdp).toContain('a=sctp-port:5000')
    expect(answer?.type).toBe('answer')
    expect(answer?.sdp).toContain('profile-level-id=42e02a')
    expect(answer?.sdp).toContain('a=sctpmap:5000 webrtc-datachannel 256')
    expect(answer?.sdp).not.toContain('max-message-size')
  })

  it('fails an answer without SDP and gives none while connecting or connected', async () => {
    const peer = makePeer()
    peer.initialize()
    connectionOf(peer).answerSdp = ''
    await expect(peer.handleOfferAndCreateAnswer(standinOffer)).rejects.toThrow(EMPTY_ANSWER)
    for (const state of ['checking', 'connected', 'completed']) {
      connectionOf(peer).iceConnectionState = state
      expect(await peer.handleOfferAndCreateAnswer(standinOffer)).toBeNull()
    }
  })

  it('holds candidates that come before the offer and adds them once it is set', async () => {
    const peer = makePeer()
    peer.initialize()
    const pc = connectionOf(peer)
    await peer.addIceCandidate({ candidate: 'candidate:1' })
    await peer.addIceCandidate({ candidate: 'candidate:2' })
    expect(pc.added).toEqual([])
    await peer.handleOfferAndCreateAnswer(standinOffer)
    await peer.addIceCandidate({ candidate: 'candidate:3' })
    expect(pc.added).toEqual([{ candidate: 'candidate:1' }, { candidate: 'candidate:2' }, { candidate: 'candidate:3' }])
    pc.failCandidate = true
    await expect(peer.addIceCandidate({ candidate: 'candidate:4' })).resolves.toBeUndefined()
  })

  it('adopts the phone\'s channel and hands on the inner text of messages that have a type', () => {
    const peer = makePeer()
    const received: unknown[] = []
    let opened = 0
    peer.setOnDataChannelMessage((data) => received.push(data))
    peer.setOnDataChannelOpen(() => opened++)
    peer.initialize()
    const channel = connectionOf(peer).openChannel()
    channel.receive('{"type":"text","data":"{\\"type\\":\\"x\\"}"}')
    channel.receive('{"data":"no type"}')
    channel.receive('not json')
    expect(opened).toBe(1)
    expect(received).toEqual(['{"type":"x"}'])
  })

  it('drops a message over the channel\'s size limit, which would close the channel', () => {
    const peer = makePeer()
    peer.initialize()
    const pc = connectionOf(peer)
    const channel = pc.openChannel()
    pc.sctp = { maxMessageSize: 100 }
    expect(peer.sendTextMessage('x'.repeat(50))).toBe(true)
    expect(peer.sendTextMessage('x'.repeat(100))).toBe(false)
    expect(peer.fits('x'.repeat(50))).toBe(true)
    expect(peer.fits('x'.repeat(100))).toBe(false)
    channel.readyState = 'closing'
    expect(peer.sendTextMessage('x')).toBe(false)
    expect(channel.sent).toHaveLength(1)
  })

  it('sets the sender limits on the first encoding, making one when there is none', async () => {
    const peer = makePeer()
    peer.initialize()
    const stream = new FakeStream() as unknown as MediaStream
    peer.addLocalStream(stream)
    await peer.setSenderParams(IDLE_PARAMS)
    expect(connectionOf(peer).senders[0].applied).toEqual([
      { maxBitrate: 10000, maxFramerate: 1, scaleResolutionDownBy: 1, degradationPreference: 'maintain-resolution' },
    ])
  })

  it('replaces the sent track and closes everything, forgetting its callbacks', async () => {
    const peer = makePeer()
    let states = 0
    peer.setOnConnectionStateChange(() => states++)
    peer.initialize()
    const pc = connectionOf(peer)
    const first = new FakeStream('first')
    const second = new FakeStream('second')
    await peer.replaceLocalStream(first as unknown as MediaStream)
    await peer.replaceLocalStream(second as unknown as MediaStream)
    expect(pc.senders).toHaveLength(1)
    expect(pc.senders[0].track).toBe(second.tracks[0])
    const handler = pc.oniceconnectionstatechange
    peer.close()
    handler?.()
    expect(states).toBe(0)
    expect(pc.closed).toBe(true)
    expect(second.tracks[0].stopped).toBe(true)
    expect(peer.getConnectionState()).toBe('closed')
  })
})
