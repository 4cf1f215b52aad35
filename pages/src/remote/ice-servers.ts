// The build's ICE servers, handed over as one text of addresses separated by blanks or commas.
export function iceServersFrom(setting: string | undefined): RTCIceServer[] {
  return (setting ?? '')
    .split(/[\s,]+/)
    .filter((url) => /^(stun|stuns|turn|turns):\S+$/.test(url))
    .map((urls) => ({ urls }))
}
