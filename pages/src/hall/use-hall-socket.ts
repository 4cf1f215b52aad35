// The main window's cloud socket while the hall is shown: remote-control signalling only. Leaving the hall
// (signing out too) disconnects it, also while it is still connecting, ends any remote-control session and
// stops taking signals.
import { onBeforeUnmount, onMounted } from 'vue'
import { createCloudSocket, setMainSignalHandler, type CloudSocket } from '@/cloud/socket'
import { useMainWebRTCStore } from '@/remote'

export function useHallSocket(): void {
  const remote = useMainWebRTCStore()
  let socket: CloudSocket | null = null
  let stopFrames: (() => void) | null = null

  onMounted(() => {
    socket = createCloudSocket(() => undefined, { handleWebRtc: true })
    remote.attachWssClient(socket)
    setMainSignalHandler(remote.onMainSignal)
    stopFrames = remote.listenWebRTCMessage()
    socket.connect()
  })

  onBeforeUnmount(() => {
    setMainSignalHandler(null)
    socket?.disconnect()
    remote.attachWssClient(null)
    remote.close()
    stopFrames?.()
    socket = null
  })
}
