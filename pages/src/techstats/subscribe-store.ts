// Following another producer's live room: the rooms this account may follow, the one it follows, and the
// match that was current before, which comes back (and is announced again, so the live director leaves
// the other producer's match too) when the subscription ends.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { announceCurrentMatch, listSubscribableRooms, requestWssRooms, type SubscribableRoom } from '@/matches'
import { toldByClient } from '@/cloud/api'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import { readAccountItem, writeAccountItem } from '@/cloud/account-storage'
import { t } from '@/shell/catalogue'
import type { ReadStatus } from '@/shell/read-state'
import { toast } from '@/shell/toast'
import { useCurrentMatchInfo } from './match-store'

export const SUBSCRIBE_KEY = 'velko.subscribe.active'

export function roomNameOf(room: Pick<SubscribableRoom, 'subscribeRoom' | 'roomId'> | null | undefined): string {
  if (!room) return ''
  if (room.subscribeRoom) return room.subscribeRoom
  return room.roomId > 0 ? `director:${room.roomId}` : ''
}

const sameRoom = (a: SubscribableRoom, b: Pick<SubscribableRoom, 'plazaId' | 'roomId'>) =>
  a.plazaId === b.plazaId && a.roomId === b.roomId

// The subscription kept for the next opening is the signed-in account's own: it survives a sign-out for the
// same account and is never found by the next one, whichever windows were open when the account left.
function readStored(): SubscribableRoom | null {
  try {
    const text = readAccountItem(SUBSCRIBE_KEY)
    if (!text) return null
    const room = JSON.parse(text) as SubscribableRoom
    return room && typeof room === 'object' ? room : null
  } catch {
    return null
  }
}

// Without page storage the subscription lasts as long as the window.
function store(room: SubscribableRoom | null): void {
  writeAccountItem(SUBSCRIBE_KEY, room ? JSON.stringify(room) : null)
}

export type TimeSwitchOutcome = 'switch' | 'certify' | 'not-read' | 'reading'

/**
 * What a press on the "subscribe time" switch comes to. Only a permission the cloud has answered decides
 * between switching and asking to certify; one not read yet, or whose read failed, is neither.
 */
export function timeSwitchOutcome(on: boolean, permission: ReadStatus, allowed: boolean): TimeSwitchOutcome {
  if (!on) return 'switch'
  if (permission.failed) return 'not-read'
  if (!permission.known) return 'reading'
  return allowed ? 'switch' : 'certify'
}

export type RestoreResult = 'none' | 'restored' | 'failed'

export const useTechStatsSubscribe = defineStore('techStatsSubscribe', () => {
  const candidates = ref<SubscribableRoom[]>([])
  const active = ref<SubscribableRoom | null>(null)
  const loading = ref(false)
  // The newest load failed: the rooms shown are kept and told as not read, never as "no rooms".
  const candidatesFailed = ref(false)
  const subscribeTimeEnabled = ref(false)
  const timePrepared = ref(false)
  /** The match current before the first subscription; null until a subscription starts. */
  const remembered = ref<number | null>(null)
  let inFlight: Promise<SubscribableRoom[]> | null = null
  // Bumped whenever the subscription is ended (a mode change, the window closing): a subscribe or restore
  // still waiting on the cloud or the relay when that happens gives up instead of following the room after all.
  let generation = 0

  // The room followed was the last account's; a load of its rooms never ends, so the next account's load
  // starts afresh. The room kept for the next opening stays under that account's own key.
  resetOnAccountLeft(() => {
    void reset()
    inFlight = null
    loading.value = false
    candidatesFailed.value = false
    subscribeTimeEnabled.value = false
    timePrepared.value = false
  })

  // One load at a time; whoever asks meanwhile waits for the same load instead of finding no rooms.
  function fetchCandidates(): Promise<SubscribableRoom[]> {
    if (inFlight) return inFlight
    loading.value = true
    inFlight = listSubscribableRooms()
      .then(
        (rooms) => {
          candidates.value = rooms
          candidatesFailed.value = false
          return rooms
        },
        (error: unknown) => {
          candidatesFailed.value = true
          throw error
        },
      )
      .finally(() => {
        loading.value = false
        inFlight = null
      })
    return inFlight
  }

  async function loadCandidates(): Promise<boolean> {
    try {
      await fetchCandidates()
      return true
    } catch (error) {
      // A lost sign-in has shown its one message already.
      if (!toldByClient(error)) toast.error(t('techstats.subscribe.loadFailed'))
      return false
    }
  }

  const shownName = (room: SubscribableRoom) => room.publisherName || room.eventName

  async function loadRoomMatch(room: SubscribableRoom): Promise<void> {
    const matches = useCurrentMatchInfo()
    if (room.matchId > 0) await matches.changeCurrentMatch(room.matchId).catch(() => undefined)
    else matches.reset()
  }

  async function subscribe(room: SubscribableRoom): Promise<void> {
    const name = roomNameOf(room)
    if (!name) {
      toast.warning(t('techstats.subscribe.noRoom'))
      return
    }
    const previous = active.value
    if (previous && sameRoom(previous, room)) return
    const mine = generation
    if (!previous) {
      if (remembered.value === null) remembered.value = useCurrentMatchInfo().id
    } else {
      await requestWssRooms('unsubscribe', [roomNameOf(previous)])
      if (mine !== generation) return
    }
    active.value = room
    await requestWssRooms('subscribe', [name])
    if (mine !== generation) return
    store(room)
    await loadRoomMatch(room)
    if (mine !== generation) return
    toast.success(t('techstats.subscribe.done', { name: shownName(room) }))
  }

  async function refreshActive(): Promise<void> {
    try {
      const rooms = await fetchCandidates()
      const current = active.value
      const fresh = current ? rooms.find((room) => sameRoom(room, current)) : undefined
      if (fresh && active.value) {
        active.value = fresh
        store(fresh)
      }
    } catch {
      // The active room stays as it was.
    }
  }

  async function bringBackRemembered(): Promise<void> {
    const matches = useCurrentMatchInfo()
    const matchId = remembered.value ?? 0
    remembered.value = null
    if (matchId > 0) {
      // Loaded even when it looks current: a load of the room's match may still be on its way, and only the
      // newest load is applied.
      await matches.changeCurrentMatch(matchId).catch(() => undefined)
      // The live director followed the subscribed room's match; it goes back with this window.
      await announceCurrentMatch(matchId)
    } else {
      matches.reset()
    }
  }

  async function unsubscribe(): Promise<void> {
    generation += 1
    const room = active.value
    if (room) await requestWssRooms('unsubscribe', [roomNameOf(room)])
    active.value = null
    store(null)
    if (room || remembered.value !== null) await bringBackRemembered()
  }

  /** Window close: the room is left, the stored subscription stays for the next opening. */
  async function reset(): Promise<void> {
    generation += 1
    const room = active.value
    active.value = null
    candidates.value = []
    remembered.value = null
    if (room) await requestWssRooms('unsubscribe', [roomNameOf(room)])
  }

  async function fail(text: string, keepStored: boolean): Promise<RestoreResult> {
    const room = active.value
    if (room) await requestWssRooms('unsubscribe', [roomNameOf(room)])
    active.value = null
    if (!keepStored) store(null)
    await bringBackRemembered()
    toast.warning(t(text))
    return 'failed'
  }

  async function restoreSaved(): Promise<RestoreResult> {
    const saved = readStored()
    if (!saved) return 'none'
    if (active.value) return 'restored'
    const matches = useCurrentMatchInfo()
    const mine = generation
    if (remembered.value === null) remembered.value = matches.id
    let rooms: SubscribableRoom[]
    try {
      rooms = await fetchCandidates()
    } catch {
      if (mine !== generation) return 'none'
      // Only the load failed: the subscription may still be good next time.
      return fail('techstats.subscribe.restoreLoadFailed', true)
    }
    if (mine !== generation) return 'none'
    const room = rooms.find((entry) => sameRoom(entry, { plazaId: Number(saved.plazaId), roomId: Number(saved.roomId) }))
    if (!room || !roomNameOf(room)) return fail('techstats.subscribe.restoreGone', false)
    if (room.matchId <= 0) return fail('techstats.subscribe.restoreNoData', false)
    active.value = room
    store(room)
    await requestWssRooms('subscribe', [roomNameOf(room)])
    if (mine !== generation) return 'none'
    await matches.changeCurrentMatch(room.matchId).catch(() => undefined)
    if (mine !== generation) return 'none'
    if (matches.id !== room.matchId) return fail('techstats.subscribe.restoreMatchFailed', false)
    toast.success(t('techstats.subscribe.restored', { name: shownName(room) }))
    return 'restored'
  }

  function prepareSubscribeTime(allowed: boolean): void {
    if (timePrepared.value) return
    timePrepared.value = true
    subscribeTimeEnabled.value = allowed
  }

  function setSubscribeTimeEnabled(value: boolean, allowed: boolean): boolean {
    if (value && !allowed) return false
    subscribeTimeEnabled.value = value
    return true
  }

  return {
    candidatesFailed,
    candidates,
    active,
    loading,
    subscribeTimeEnabled,
    remembered,
    loadCandidates,
    subscribe,
    refreshActive,
    unsubscribe,
    reset,
    restoreSaved,
    prepareSubscribeTime,
    setSubscribeTimeEnabled,
  }
})
