// The remote-control area: the peer the phone watches the PC through.
export { useMainWebRTCStore } from './store'
export { WebRTCPeer } from './peer'
