// Where the hall's cloud socket meets the remote-control peer. The peer's store is not built yet: until
// it is, the socket is held here and captured-frame listening does nothing.
import type { CloudSocket } from '@/cloud/socket'

export interface RemoteControlSeam {
  attachWssClient(socket: CloudSocket | null): void
  listenWebRTCMessage(): () => void
}

let attached: CloudSocket | null = null

export const remoteControlSeam: RemoteControlSeam = {
  attachWssClient(socket) {
    attached = socket
  },
  listenWebRTCMessage: () => () => undefined,
}

export function attachedSocket(): CloudSocket | null {
  return attached
}
