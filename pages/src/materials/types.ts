// Records of the material views: local store entries and the market's items and publications.
import type { MaterialDoc } from '@/material-doc'

export interface MaterialEntry {
  id: string
  name: string
  created_at: string
  updated_at?: string
  mtr_type: string
  thumbnail?: string
  source_market_id?: number
  is_market_published?: boolean
}

export interface MarketItem {
  id: number
  name: string
  thumbnail?: string
  priceType: 'free' | 'paid' | string
  price: number
  isOwner?: number
  purchased?: number
  authorName?: string
  categoryName?: string
  sportNames?: string[]
  buyCount?: number
  useCount?: number
  viewCount?: number
  description?: string
}

export interface MyPublication {
  id: number
  name: string
  thumbnail?: string
  priceType: string
  price: number
  status: number
  pendingStatus?: number
  rejectReason?: string
  buyCount?: number
  useCount?: number
  mtrType?: string
}

export interface MyPublicationDetail {
  name: string
  categoryId?: number
  sportIds?: number[]
  priceType?: string
  price?: number
  description?: string
  content?: string
  pendingContent?: string
  thumbnail?: string
}

export interface UseReply {
  content: string
  name?: string
  mtrType?: string
  sourceId?: number | string // an integer, though a cloud may send it as text
}

export interface PageReply<T> {
  total?: number
  list: T[]
}

export interface Choice {
  id: number
  name: string
}

export type { MaterialDoc }
