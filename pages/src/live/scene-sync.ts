// What the console receives for a scene, and the re-syncs that keep it current. A burst of changes to one
// scene is coalesced into one sync; when builds overlap, only the newest build of a scene is sent, so an
// older state never arrives last. While no console is connected only the scene list changes.
import type { LiveConverters, LiveSources } from './deps'
import { inlineDocImages, type ImageInliner } from './images'
import { findScene, type BroadcastState } from './state'
import type { DirectorAction, LiveScene, SceneMaterial, SceneSyncAction, SceneSyncEntry } from './types'

export function brokenEntryName(material: SceneMaterial): string {
  return material.name ? material.name : `素材 ${material.id}`
}

export async function buildSceneEntry(
  material: SceneMaterial,
  converters: LiveConverters,
  inliner: ImageInliner,
): Promise<SceneSyncEntry> {
  const base = {
    id: String(material.id),
    z_index: typeof material.z_index === 'number' ? material.z_index : 0,
    visible: (material.status ?? 1) === 1,
    locked: material.is_lock === 1,
  }
  let doc
  try {
    doc = converters.sceneMaterialToDoc(material)
  } catch {
    return { ...base, doc: { broken: true, name: brokenEntryName(material) } }
  }
  return { ...base, doc: await inlineDocImages(doc, inliner) }
}

export async function buildScenePayload(
  scene: LiveScene,
  converters: LiveConverters,
  inliner: ImageInliner,
): Promise<SceneSyncAction> {
  const entries = await Promise.all(scene.materials.map((m) => buildSceneEntry(m, converters, inliner)))
  // A stable sort keeps the cloud's order among equal layers.
  const materials = entries
    .map((entry, index) => ({ entry, index }))
    .sort((a, b) => a.entry.z_index - b.entry.z_index || a.index - b.index)
    .map(({ entry }) => entry)
  return { cmd: 'scene_sync', id: String(scene.id), name: scene.name, materials }
}

export interface SceneSyncDeps {
  state: BroadcastState
  converters: LiveConverters
  inliner: ImageInliner
  sources: LiveSources
  send(action: DirectorAction): Promise<unknown>
  defaultDelayMs: number
}

export interface SceneSync {
  /** Builds a scene's payload and claims the scene's newest build number for it. */
  build(scene: LiveScene): { payload: Promise<SceneSyncAction>; isNewest: () => boolean }
  /** Sends a fresh sync of the scene now (then reconciles sources), when a console is there to take it. */
  resyncNow(sceneId: number): Promise<void>
  /** Replaces the scene's pending re-sync with one after `delayMs` (the default when absent). */
  schedule(sceneId: number, delayMs?: number): void
  /** Drops every pending re-sync (the console has gone). */
  clearPending(): void
  pendingCount(): number
}

export function createSceneSync(deps: SceneSyncDeps): SceneSync {
  const timers = new Map<number, ReturnType<typeof setTimeout>>()
  const newestBuild = new Map<number, number>()
  let builds = 0

  function build(scene: LiveScene) {
    const number = ++builds
    newestBuild.set(scene.id, number)
    return {
      payload: buildScenePayload(scene, deps.converters, deps.inliner),
      isNewest: () => newestBuild.get(scene.id) === number,
    }
  }

  function cancelPending(sceneId: number): void {
    const pending = timers.get(sceneId)
    if (pending !== undefined) clearTimeout(pending)
    timers.delete(sceneId)
  }

  async function resyncNow(sceneId: number): Promise<void> {
    // This sync carries everything a pending one would; letting that one run too only sends it twice.
    cancelPending(sceneId)
    const scene = findScene(deps.state, sceneId)
    if (!scene || !deps.state.consoleConnected) return
    const { payload, isNewest } = build(scene)
    const action = await payload
    if (!isNewest() || !deps.state.consoleConnected) return
    await deps.send(action)
    await Promise.all([
      deps.sources.reconcilePlazaRelays(deps.state.scenes),
      deps.sources.reconcileLiveStreams(deps.state.scenes),
    ])
  }

  return {
    build,
    resyncNow,
    schedule(sceneId, delayMs = deps.defaultDelayMs) {
      cancelPending(sceneId)
      if (!deps.state.consoleConnected) return
      timers.set(
        sceneId,
        setTimeout(() => {
          timers.delete(sceneId)
          resyncNow(sceneId).catch(() => undefined)
        }, delayMs),
      )
    },
    clearPending() {
      for (const timer of timers.values()) clearTimeout(timer)
      timers.clear()
    },
    pendingCount: () => timers.size,
  }
}
