// Cloud scene and material records as the live director keeps them: ids made numbers, lists defaulted.
import { isRecord, toNumber, type JsonRecord, type LiveScene, type SceneMaterial } from './types'

export function toSceneMaterial(raw: JsonRecord, sceneId?: number): SceneMaterial {
  const material: SceneMaterial = { ...(raw as SceneMaterial) }
  material.id = toNumber(raw.id) ?? NaN
  material.scene_id = toNumber(raw.scene_id) ?? sceneId ?? NaN
  material.name = typeof raw.name === 'string' ? raw.name : ''
  material.type = typeof raw.type === 'string' ? raw.type : ''
  return material
}

export function toLiveScene(raw: JsonRecord): LiveScene {
  const id = toNumber(raw.id) ?? NaN
  const materials = Array.isArray(raw.materials) ? raw.materials.filter(isRecord) : []
  return {
    id,
    name: typeof raw.name === 'string' ? raw.name : '',
    materials: materials.map((material) => toSceneMaterial(material, id)),
  }
}

export function toLiveScenes(raw: unknown): LiveScene[] {
  if (!Array.isArray(raw)) return []
  return raw.filter(isRecord).map(toLiveScene)
}

/** The cloud type of a new material from the console's element kind and material type. */
export function cloudMaterialType(kind: string, mtrType: unknown): string {
  if (mtrType === 'score_bar') return 'score_bar'
  const kept = ['text', 'video', 'local_camera', 'remote_camera', 'market_camera', 'live_stream']
  return kept.includes(kind) ? kind : 'diy'
}

/** The body of a material save: the record as the cloud wants it, with its defaults. */
export function materialSaveBody(material: SceneMaterial): JsonRecord {
  return {
    id: material.id,
    scene_id: material.scene_id,
    name: material.name,
    type: material.type,
    content: material.content,
    src: material.src ?? '',
    device_id: material.device_id,
    speed: material.speed,
    is_lock: material.is_lock ?? 0,
    status: material.status ?? 1,
    z_index: material.z_index,
  }
}

/** A JSON copy of a record, so a put-back restores what was there before the change. */
export function cloneRecord<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T
}
