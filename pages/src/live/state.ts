// The broadcast state: one set per page. A new start replaces the scenes, the view, the seat and the socket;
// listeners installed at the first start read this object when they fire, so they always act on the
// broadcast that is current at that moment.
import type { CloudSocketLike } from './deps'
import type { LiveScene, SceneMaterial } from './types'

export interface BroadcastState {
  scenes: LiveScene[]
  outputSceneId?: number
  editingSceneId?: number
  viewId: number
  anchorId?: number
  userId?: number
  /**
   * The account (its generation in this window) the newest broadcast was started for: what that broadcast
   * set going in the cloud is ended for it, with its token, even after it has left.
   */
  account?: number
  /** The console's local scene id → the cloud id it became. */
  localSceneIds: Map<string, number>
  /** Local scene ids whose cloud creation is still running; events naming them wait on it. */
  pendingLocalScenes: Map<string, Promise<number | undefined>>
  /** Local scene ids the console deleted while their cloud creation was still running. */
  deletedLocalScenes: Set<string>
  /**
   * Scene switches this page sent to the cloud whose room echo has not come back yet, oldest first. The
   * room repeats every switch; replaying the echo of an older one after the console moved on would flicker.
   */
  sentSwitches: SentSwitch[]
  currentMatchId?: number
  lastPushedMatchId?: number
  matchRefresh: number
  stageOverride?: { matchId: number; label: string }
  /** Rooms other pages asked this broadcast's cloud socket to follow. */
  rooms: Set<string>
  socket?: CloudSocketLike
  /** True between the console's hello and its exit. */
  consoleConnected: boolean
  installed: { exited: boolean; console: boolean; match: boolean; connection: boolean }
}

export interface SentSwitch {
  type: 'switchOutputScene' | 'switchEditingScene'
  /** The scene the switch named: the output for an output switch, the editing scene for an editing one. */
  sceneId: number
  at: number
}

export function createBroadcastState(): BroadcastState {
  return {
    scenes: [],
    viewId: 0,
    localSceneIds: new Map(),
    pendingLocalScenes: new Map(),
    deletedLocalScenes: new Set(),
    sentSwitches: [],
    matchRefresh: 0,
    rooms: new Set(),
    consoleConnected: false,
    installed: { exited: false, console: false, match: false, connection: false },
  }
}

export function findScene(state: BroadcastState, id: number | undefined): LiveScene | undefined {
  if (id === undefined) return undefined
  return state.scenes.find((scene) => scene.id === id)
}

export function findMaterial(scene: LiveScene | undefined, id: number): SceneMaterial | undefined {
  return scene?.materials.find((material) => material.id === id)
}

/** A scene's material anywhere in the list, with the scene that holds it. */
export function findMaterialAnywhere(
  state: BroadcastState,
  id: number,
): { scene: LiveScene; material: SceneMaterial } | undefined {
  for (const scene of state.scenes) {
    const material = findMaterial(scene, id)
    if (material) return { scene, material }
  }
  return undefined
}
