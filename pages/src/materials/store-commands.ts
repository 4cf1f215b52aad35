// The local material store's page commands.
import { invoke } from '@/bridge'
import type { MaterialEntry } from './types'

export const listMaterials = async (): Promise<MaterialEntry[]> => {
  const list = await invoke<unknown>('list_materials')
  return Array.isArray(list) ? (list as MaterialEntry[]) : []
}

export const loadMaterial = (id: string) => invoke<Record<string, unknown>>('load_material', { id })

export const deleteMaterial = (id: string) => invoke<unknown>('delete_material', { id })

// Only a data URL reaches the store: it decodes whatever follows the first comma into "thumb.png", so a
// remote address would become a broken image.
export function saveMaterial(args: { id: string; name: string; mtrType: string; doc: unknown; thumbnail?: string }) {
  const { thumbnail, ...rest } = args
  return invoke<unknown>('save_material', thumbnail && thumbnail.startsWith('data:') ? { ...rest, thumbnail } : rest)
}
