// Saves of one material reach the cloud in the order they were made. A drag sends a burst of edits; sent
// side by side they could land out of order and leave an older position stored for the next start.
import type { LiveRest } from './deps'
import { materialSaveBody } from './records'
import type { SceneMaterial } from './types'

export interface MaterialSaves {
  /** Saves the record as it is now, after every earlier save of the same material. */
  save(material: SceneMaterial): Promise<void>
  /** Resolves once every save made so far has had its turn (a sign-out waits for them, within its bound). */
  drained(): Promise<void>
}

/**
 * `owner` names the signed-in account (its user id; none when signed out). A save waits behind the earlier
 * ones, possibly past a sign-out: one whose account has left by its turn is not sent, so that it never goes
 * out without that account's token, or with the next account's.
 */
export function createMaterialSaves(rest: LiveRest, owner: () => number | undefined): MaterialSaves {
  const chains = new Map<number, Promise<unknown>>()
  return {
    save(material) {
      const body = materialSaveBody(material)
      const savedFor = owner()
      const previous = chains.get(material.id) ?? Promise.resolve()
      const next = previous.catch(() => undefined).then(() => {
        if (savedFor === undefined || owner() !== savedFor) throw new Error('the account that made the change has left')
        return rest.put('/user/live/material', body)
      })
      chains.set(material.id, next)
      void next.finally(() => {
        if (chains.get(material.id) === next) chains.delete(material.id)
      }).catch(() => undefined)
      return next.then(() => undefined)
    },
    drained() {
      return Promise.all([...chains.values()].map((chain) => chain.catch(() => undefined))).then(() => undefined)
    },
  }
}
