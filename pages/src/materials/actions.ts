// The material operations both views share: taking a market item into the local library, putting a
// local material into the console's scene, publishing and the working copy of a publication.
import { invoke, listen } from '@/bridge'
import { toldByClient } from '@/cloud/api'
import { sendConsoleAction } from './console-apply'
import { marketApi } from './market-api'
import { docForScene, obtainedDoc, publishBody, storeType, thumbnailFile, workingCopyId, newMarketCopyId, MARKET_NAME_FALLBACK, type PublishForm } from './rules'
import { listMaterials, loadMaterial, saveMaterial } from './store-commands'
import type { MyPublication, MyPublicationDetail } from './types'

export type MaterialErrorKey = 'parseFailed' | 'contentEmpty' | 'thumbUploadFailed' | 'thumbNoPath'

// A failure with its own text in the catalogue ("main.material.<key>").
export class MaterialError extends Error {
  constructor(
    readonly key: MaterialErrorKey,
    message: string,
  ) {
    super(message)
  }
}

// The catalogue key ("main.material.<key>") of a market item that could not be obtained, or null when the
// client has already shown the user this failure (its network toast, the cloud's own text).
export function obtainFailureKey(reason: unknown): MaterialErrorKey | 'downloadFailed' | null {
  if (reason instanceof MaterialError) return reason.key
  return toldByClient(reason) ? null : 'downloadFailed'
}

// Obtains a market item: its content becomes a new local material; the answer is the new local id.
export async function obtainMarketItem(itemId: number, thumbnail?: string): Promise<string> {
  const reply = await marketApi.use(itemId)
  let parsed: unknown
  try {
    parsed = JSON.parse(String(reply?.content ?? ''))
  } catch {
    throw new MaterialError('parseFailed', '素材内容解析失败')
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) throw new MaterialError('parseFailed', '素材内容解析失败')
  const id = newMarketCopyId()
  const doc = obtainedDoc(reply, parsed as Record<string, unknown>)
  await saveMaterial({ id, name: reply.name || MARKET_NAME_FALLBACK, mtrType: storeType(reply.mtrType), doc, thumbnail })
  return id
}

export interface ApplyOutcome {
  ok: boolean
  name: string
  error: string
}

export async function applyToScene(id: string): Promise<ApplyOutcome> {
  let doc: Record<string, unknown>
  try {
    doc = await loadMaterial(id)
  } catch (reason) {
    return { ok: false, name: '', error: reason instanceof Error ? reason.message : String(reason) }
  }
  const name = typeof doc?.name === 'string' ? doc.name : ''
  const outcome = await sendConsoleAction({ cmd: 'material_add_from_lib', id, doc: docForScene(doc) }, { invoke, listen })
  return { ...outcome, name }
}

// The thumbnail reference to publish: a data URL is uploaded and the cloud's path sent instead.
export async function uploadedThumbnail(thumbnail: string | undefined): Promise<string | undefined> {
  if (!thumbnail) return undefined
  if (!thumbnail.startsWith('data:')) return thumbnail
  const file = thumbnailFile(thumbnail)
  if (!file) throw new MaterialError('thumbUploadFailed', '缩略图上传失败')
  let reply: { filePath?: string; url?: string }
  try {
    reply = await marketApi.upload(new File([file.bytes as BlobPart], file.name, { type: file.type }))
  } catch (error) {
    // A failure the client has shown already is not told a second time in our words.
    if (toldByClient(error)) throw error
    throw new MaterialError('thumbUploadFailed', '缩略图上传失败')
  }
  const path = reply?.filePath || reply?.url
  if (!path) throw new MaterialError('thumbNoPath', '缩略图上传失败：服务器未返回文件地址')
  return path
}

export interface PublishRequest {
  mode: 'create' | 'edit'
  localId: string // the material sent: the entry itself, or the working copy of a publication
  publicationId?: number
  thumbnail?: string
  form: PublishForm
}

export async function submitPublish(request: PublishRequest): Promise<void> {
  const doc = await loadMaterial(request.localId)
  const thumbnail = await uploadedThumbnail(request.thumbnail)
  const body = publishBody(request.form, doc, thumbnail)
  if (request.mode === 'edit') {
    await marketApi.edit(request.publicationId as number, body)
    return
  }
  const reply = await marketApi.publish(body)
  try {
    await markPublished(request.localId, Number(reply?.id))
  } catch {
    // The publication exists; the local badge follows at the next save.
  }
}

// The local material remembers its publication, so it shows "已发布" and is not published twice.
async function markPublished(localId: string, publicationId: number): Promise<void> {
  const entry = (await listMaterials()).find((e) => e.id === localId)
  if (!entry) return
  const doc = await loadMaterial(localId)
  const next: Record<string, unknown> = { ...doc, isMarketPublished: true }
  if (Number.isSafeInteger(publicationId)) next.sourceMarketId = publicationId
  await saveMaterial({ id: localId, name: entry.name, mtrType: storeType(entry.mtr_type), doc: next, thumbnail: entry.thumbnail })
}

// The local copy a publication is edited through: reused when it exists, else made from the content
// awaiting review (else the published content).
export async function ensureWorkingCopy(publication: MyPublication, detail: MyPublicationDetail): Promise<string> {
  const id = workingCopyId(publication.id)
  try {
    await loadMaterial(id)
    return id
  } catch {
    // Not made yet.
  }
  const content = detail.pendingContent || detail.content
  if (!content) throw new MaterialError('contentEmpty', '素材内容为空')
  const doc = JSON.parse(content)
  await saveMaterial({
    id,
    name: publication.name,
    mtrType: storeType(publication.mtrType),
    doc,
    thumbnail: publication.thumbnail,
  })
  return id
}

// The thumbnail an edit sends: the working copy's own when it has one as a data URL ("修改设计" may have
// changed the design), else the publication's current reference.
export async function editThumbnail(workingId: string, publicationThumbnail: string | undefined): Promise<string | undefined> {
  try {
    const entry = (await listMaterials()).find((e) => e.id === workingId)
    if (entry?.thumbnail?.startsWith('data:')) return entry.thumbnail
  } catch {
    // Fall back to the publication's reference.
  }
  return publicationThumbnail
}
