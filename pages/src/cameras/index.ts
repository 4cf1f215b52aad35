// The cameras area's public module: the live director uses the same store in the main window.
export { useCameraPositionStore } from './store'
export { startRelay, endRelayCamera, endRelay, CAMERA_PATHS, type RelayStartReply } from './camera-api'
export type { CameraEntry, PlazaCamera, PlazaCameraGroup } from './types'
