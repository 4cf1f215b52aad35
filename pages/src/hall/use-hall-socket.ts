// The main window's cloud socket while the hall is shown: remote-control signalling only. Leaving the hall
// disconnects it, also while it is still connecting.
import { onBeforeUnmount, onMounted } from 'vue'
import { createCloudSocket, type CloudSocket } from '@/cloud/socket'
import { remoteControlSeam } from './remote-control-seam'

export function useHallSocket(): void {
  let socket: CloudSocket | null = null
  let stopFrames: (() => void) | null = null

  onMounted(() => {
    socket = createCloudSocket(() => undefined, { handleWebRtc: true })
    remoteControlSeam.attachWssClient(socket)
    stopFrames = remoteControlSeam.listenWebRTCMessage()
    socket.connect()
  })

  onBeforeUnmount(() => {
    socket?.disconnect()
    remoteControlSeam.attachWssClient(null)
    stopFrames?.()
    socket = null
  })
}
