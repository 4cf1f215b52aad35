export interface CameraEntry {
  id: number | string
  name: string
  user_id: number
  user: { nickname: string; uid: string | number }
  /** "remote" for a remote-control camera, "market" for an event-square camera. */
  position: string
  remark?: string
}

export interface PlazaCamera {
  cameraId: number
  name: string
  nickname: string
  living: boolean
}

export interface PlazaCameraGroup {
  plazaId: number
  name: string
  cameras: PlazaCamera[]
}
