// The live director's scene payload build with the real converters, bundled for Node by the live-start
// benchmark so it can time the same payloads built alone.
import { createImageInliner } from '@/live/images'
import { buildScenePayload } from '@/live/scene-sync'
import { toLiveScenes } from '@/live/records'
import type { ImageFetchReply } from '@/live/deps'
import { doc_to_scene_content, scene_material_to_doc, type SceneMaterialInput } from '@/material-doc'

export async function buildAll(rawScenes: unknown, fetchImage: (url: string) => Promise<ImageFetchReply>) {
  const inliner = createImageInliner({ fetchImage, maxImageBytes: 4 * 1024 * 1024, maxTotalBytes: 64 * 1024 * 1024 })
  const converters = {
    sceneMaterialToDoc(material: unknown) {
      const doc = scene_material_to_doc(material as SceneMaterialInput)
      if (!doc) throw new Error('broken')
      return doc as unknown as Record<string, unknown>
    },
    docToSceneContent: (doc: unknown) => doc_to_scene_content(doc as never) as unknown as Record<string, unknown>,
    directorElementToCanvas: () => ({}),
    patchSceneContent: () => null,
  }
  return Promise.all(toLiveScenes(rawScenes).map((scene) => buildScenePayload(scene, converters, inliner)))
}
