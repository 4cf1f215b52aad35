// Offer and answer text as the phone's engine and ours both accept them. The phone's offer may carry the
// newer data-channel attributes ("a=sctp-port", "a=max-message-size"); our engine is given the older
// "a=sctpmap" form it has always understood, and the answer raises both H.264 profiles to level 4.2 so a
// 1080-line picture fits the phone's decoder.
import { parse, write } from 'sdp-transform'

const SCTP_STREAMS = 256

export function normalizeRemoteSDP(sdp: string): string {
  try {
    const session = parse(sdp)
    for (const media of session.media ?? []) {
      if (media.sctpPort !== undefined && !media.sctpmap) {
        media.sctpmap = { sctpmapNumber: media.sctpPort, app: 'webrtc-datachannel', maxMessageSize: SCTP_STREAMS }
        delete media.sctpPort
      }
      delete media.maxMessageSize
    }
    return write(session)
  } catch {
    return sdp
  }
}

export const H264_LEVEL_EDITS: ReadonlyArray<readonly [string, string]> = [
  [
    'a=fmtp:98 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f',
    'a=fmtp:98 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e02a',
  ],
  [
    'a=fmtp:103 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42001f',
    'a=fmtp:103 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42002a',
  ],
]

// Each line is replaced once, and only where it stands whole on its own line.
export function raiseH264Levels(sdp: string): string {
  const lines = sdp.split(/(?<=\r?\n)/)
  for (const [from, to] of H264_LEVEL_EDITS) {
    const at = lines.findIndex((line) => line.replace(/\r?\n$/, '') === from)
    if (at >= 0) lines[at] = to + lines[at].slice(from.length)
  }
  return lines.join('')
}
