// What the designer asks the host and the cloud. The cloud lists are asked quietly: a failure rejects, and
// the designer says beside the select that the list could not be read (an empty answer is a list of none).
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
  const reply = await cloudApi.get('/user/material-market/category/list', { ...QUIET, params: { status: 1 } })
  return listIn(reply).filter((entry): entry is MarketCategory => !!entry && typeof entry === 'object')
}

export async function loadSports(): Promise<Sport[]> {
  const reply = await cloudApi.get('/user/sport/list', { ...QUIET, params: { page: 1, size: 200 } })
  return listIn(reply).filter((entry): entry is Sport => !!entry && typeof entry === 'object')
}

/** The cloud's font list; a reply without one is no answer either. */
export async function loadCloudFonts(): Promise<CloudFont[]> {
  const reply = await cloudApi.get('/user/material-market/font/list', QUIET)
  const list = reply && typeof reply === 'object' ? (reply as { list?: unknown }).list : undefined
  if (!Array.isArray(list)) throw new Error('the font list reply holds no list')
  return list as CloudFont[]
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
