// Saves of one material reach the cloud in the order they were made. A drag sends a burst of edits; sent
// side by side they could land out of order and leave an older position stored for the next start.
import type { LiveRest } from './deps'
import { materialSaveBody } from './records'
import type { SceneMaterial } from './types'

export interface MaterialSaves {
  /** Saves the record as it is now, after every earlier save of the same material. */
  save(material: SceneMaterial): Promise<void>
}

export function createMaterialSaves(rest: LiveRest): MaterialSaves {
  const chains = new Map<number, Promise<unknown>>()
  return {
    save(material) {
      const body = materialSaveBody(material)
      const previous = chains.get(material.id) ?? Promise.resolve()
      const next = previous.catch(() => undefined).then(() => rest.put('/user/live/material', body))
      chains.set(material.id, next)
      void next.finally(() => {
        if (chains.get(material.id) === next) chains.delete(material.id)
      }).catch(() => undefined)
      return next.then(() => undefined)
    },
  }
}
