// What the designer asks the host and the cloud. Cloud lists are optional: a failure answers nothing
// and shows nothing.
import { invoke } from '@/bridge'
import { cloudApi } from '@/cloud/api'
import type { MaterialDoc } from '@/material-doc'
import type { CloudFont } from './font-options'
import type { LocalMaterial } from './save-rules'

export interface MarketCategory {
  id: unknown
  name?: string
  code?: string
}

export interface Sport {
  key?: string
  name?: string
}

const QUIET = { showErrorMessage: false } as const

function listIn(reply: unknown): unknown[] {
  if (Array.isArray(reply)) return reply
  const list = reply && typeof reply === 'object' ? (reply as { list?: unknown }).list : undefined
  return Array.isArray(list) ? list : []
}

export async function loadCategories(): Promise<MarketCategory[]> {
  try {
    const reply = await cloudApi.get('/user/material-market/category/list', { ...QUIET, params: { status: 1 } })
    return listIn(reply).filter((entry): entry is MarketCategory => !!entry && typeof entry === 'object')
  } catch {
    return []
  }
}

export async function loadSports(): Promise<Sport[]> {
  try {
    const reply = await cloudApi.get('/user/sport/list', { ...QUIET, params: { page: 1, size: 200 } })
    return listIn(reply).filter((entry): entry is Sport => !!entry && typeof entry === 'object')
  } catch {
    return []
  }
}

/** The cloud's font list, or null when it cannot be had. */
export async function loadCloudFonts(): Promise<CloudFont[] | null> {
  try {
    const reply = await cloudApi.get('/user/material-market/font/list', QUIET)
    const list = reply && typeof reply === 'object' ? (reply as { list?: unknown }).list : undefined
    return Array.isArray(list) ? (list as CloudFont[]) : null
  } catch {
    return null
  }
}

export const listMaterials = () => invoke<LocalMaterial[]>('list_materials')
export const loadMaterial = (id: string) => invoke<unknown>('load_material', { id })

export interface SaveMaterialArgs {
  id: string
  name: string
  mtrType: string
  doc: MaterialDoc
  thumbnail?: string
}

export const saveMaterial = (args: SaveMaterialArgs) =>
  invoke<LocalMaterial>('save_material', args as unknown as Record<string, unknown>)
