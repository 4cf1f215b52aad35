// The slice of the pages' REST client that the match and camera calls use: the shared client, unless a
// test binds a fake transport to read what would have been sent.
import { cloudApi } from '@/cloud/api'

export interface CloudRequestOptions {
  showErrorMessage?: boolean
  params?: Record<string, unknown>
  [key: string]: unknown
}

export interface CloudClient {
  get<T = unknown>(path: string, options?: CloudRequestOptions): Promise<T>
  delete<T = unknown>(path: string, options?: CloudRequestOptions): Promise<T>
  post<T = unknown>(path: string, body?: unknown, options?: CloudRequestOptions): Promise<T>
  put<T = unknown>(path: string, body?: unknown, options?: CloudRequestOptions): Promise<T>
  upload<T = unknown>(
    path: string,
    field: string,
    file: File | Blob,
    fields?: Record<string, string>,
    options?: CloudRequestOptions,
  ): Promise<T>
}

let current: CloudClient = cloudApi

export function bindCloudClient(client: CloudClient): void {
  current = client
}

export function cloud(): CloudClient {
  return current
}

export const QUIET: CloudRequestOptions = Object.freeze({ showErrorMessage: false })

/** A list reply is either the list itself or an object carrying it under `list`. */
export function listOf(reply: unknown): unknown[] {
  if (Array.isArray(reply)) return reply
  if (reply && typeof reply === 'object' && Array.isArray((reply as { list?: unknown }).list)) {
    return (reply as { list: unknown[] }).list
  }
  return []
}

export function objectsOnly(items: unknown[]): Record<string, unknown>[] {
  return items.filter((item): item is Record<string, unknown> => !!item && typeof item === 'object' && !Array.isArray(item))
}
