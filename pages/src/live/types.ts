// Records the live director keeps: the cloud's scenes and scene materials, and what it sends the console.

export interface SceneMaterial {
  id: number
  scene_id: number
  name: string
  type: string
  /** The material's canvas node, normally as JSON text. */
  content: unknown
  z_index?: number
  /** 1 shown, 0 hidden; absent counts as shown. */
  status?: number
  /** 1 locked, 0 not; absent counts as not locked. */
  is_lock?: number
  speed?: number
  src?: string
  device_id?: string
  [key: string]: unknown
}

export interface LiveScene {
  id: number
  name: string
  materials: SceneMaterial[]
}

/** A material document as the console draws it; the converters own its exact shape. */
export type MaterialDoc = Record<string, unknown>

export interface BrokenDoc {
  broken: true
  name: string
}

export interface SceneSyncEntry {
  id: string
  z_index: number
  visible: boolean
  locked: boolean
  doc: MaterialDoc | BrokenDoc
}

export interface SceneSyncAction {
  cmd: 'scene_sync'
  id: string
  name: string
  materials: SceneSyncEntry[]
  [field: string]: unknown
}

/** The `action` object handed to `director_send_cmd`; `cmd` names it. */
export interface DirectorAction {
  cmd: string
  [field: string]: unknown
}

export interface MatchUpdateData {
  home_score: string
  guest_score: string
  home_fouls: number
  guest_fouls: number
  home_name?: string
  guest_name?: string
  home_logo?: string
  guest_logo?: string
  home_color?: string
  guest_color?: string
  home_text_color?: string
  guest_text_color?: string
  stage?: string
}

export type JsonRecord = Record<string, unknown>

export function isRecord(value: unknown): value is JsonRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** A number from a number or numeric text; anything else is none. */
export function toNumber(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value)
    return Number.isFinite(parsed) ? parsed : undefined
  }
  return undefined
}

export function toPositiveInt(value: unknown): number | undefined {
  const n = toNumber(value)
  if (n === undefined || n <= 0) return undefined
  const whole = Math.trunc(n)
  return whole > 0 ? whole : undefined
}
