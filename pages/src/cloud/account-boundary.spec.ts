import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const toasts = vi.hoisted(() => [] as string[])
vi.mock('@/shell/toast', () => ({
  toast: {
    success: (text: string) => toasts.push(`success:${text}`),
    info: (text: string) => toasts.push(`info:${text}`),
    warning: (text: string) => toasts.push(`warning:${text}`),
    error: (text: string) => toasts.push(`error:${text}`),
    successCentred: (text: string) => toasts.push(`success:${text}`),
  },
}))
vi.mock('@/bridge', () => ({ invoke: async () => undefined, listen: async () => () => undefined }))

// The real cloud client over a wire that holds every reply until the test lets it through: A's calls are
// still on their way when A leaves and B signs in.
const wire = vi.hoisted(() => ({
  token: 'A',
  sent: [] as string[],
  gate: Promise.resolve(),
  open: () => undefined as void,
  hold() {
    this.gate = new Promise<void>((resolve) => (this.open = resolve))
  },
}))
vi.mock('@/cloud/api', async (importOriginal) => {
  const real = await importOriginal<typeof import('@/cloud/api')>()
  const { utf8Encode } = await import('@/cloud/bytes')
  const cloudApi = real.createCloudApi({
    transport: {
      async send(request) {
        wire.sent.push(`${request.method} ${new URL(request.url).pathname} ${request.headers.Authorization ?? ''}`)
        await wire.gate
        const body = { code: 0, data: { id: 99, list: [{ id: 5, name: 'A的数据', uid: '5', plazaId: 1, roomId: 3 }] } }
        return { status: 200, url: request.url, headers: {}, body: utf8Encode(JSON.stringify(body)) }
      },
      cancel: () => undefined,
    },
    toast: (text) => toasts.push(`client:${text}`),
  })
  cloudApi.installHooks({
    getToken: () => wire.token,
    getRefreshToken: () => '',
    updateTokens: () => undefined,
    logout: () => undefined,
    syncAccountInfo: async () => undefined,
  })
  return { ...real, cloudApi }
})

import { configureCloud } from './settings'
import { accountLeft } from './account-boundary'
import { useAssistantStore } from '@/assistants/store'
import { useCameraPositionStore } from '@/cameras/store'
import { useCurrentMatchStore } from '@/matches/current-match-store'
import { blankEvent, useGamesStore } from '@/matches/games-store'
import { useTeamSetStore } from '@/matches/team-store'
import type { MatchRow } from '@/matches/types'
import { useCurrentMatchInfo } from '@/techstats/match-store'
import { SUBSCRIBE_KEY, useTechStatsSubscribe } from '@/techstats/subscribe-store'
import { readAccountItem, setStorageAccount } from './account-storage'

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

beforeEach(() => {
  configureCloud({ apiOrigin: 'http://api.test', storageOrigin: 'http://files.test' })
  setActivePinia(createPinia())
  toasts.length = 0
  wire.sent.length = 0
  wire.token = 'A'
  wire.hold()
  localStorage.clear()
})

// Each row: A's data and open dialog in the store and a call of A's on its way (`start`), then what the
// store shows once A has left, B has signed in and A's reply has come back (`after`).
interface Row {
  start(): Promise<unknown>
  after(): void
}

const rows: Record<string, () => Row> = {
  'competitions: the match dialog and the events': () => {
    const games = useGamesStore()
    return {
      start() {
        games.games = [{ ...blankEvent(), id: 1, name: '城市篮球联赛' }]
        games.currentGameId = 1
        games.startSetGames(1)
        games.openSetMatch({ id: 202, game_id: 1, place: '市体育馆' } as MatchRow)
        return games.loadEventList()
      },
      after() {
        expect([games.showSetMatch, games.showSetGames, games.setMatchId, games.setMatchData.place]).toEqual([false, false, 0, ''])
        expect([games.games, games.currentGameId, games.setGamesData.name, games.listLoaded]).toEqual([[], 0, '', false])
      },
    }
  },
  'competitions: a team edit under way': () => {
    const teams = useTeamSetStore()
    return {
      start() {
        teams.openSetTeam('edit', { id: 101, name: '猛龙队', short_name: '猛龙', avatar: '', intro: '' })
        return teams.saveEditTeam({ name: '猛龙队二', short_name: '', avatar: '' })
      },
      after() {
        expect([teams.showSetTeam, teams.isLoading, teams.teamData.name, teams.teamData.id]).toEqual([false, false, '', undefined])
      },
    }
  },
  'competitions: the match put on the broadcast': () => {
    const current = useCurrentMatchStore()
    return {
      start() {
        current.id = 201
        return current.subSyncMatch(202)
      },
      after() {
        expect([current.id, current.syncing]).toEqual([0, false])
      },
    }
  },
  'scorekeeper: the match loading': () => {
    const matches = useCurrentMatchInfo()
    return {
      start: () => matches.changeCurrentMatch(202),
      after() {
        expect([matches.id, matches.records]).toEqual([0, []])
      },
    }
  },
  'subscriptions: the rooms loading, and the room kept for the next opening stays with its account': () => {
    const subscribe = useTechStatsSubscribe()
    const kept = JSON.stringify({ plazaId: 1, roomId: 3, matchId: 202 })
    return {
      start() {
        setStorageAccount(5)
        localStorage.setItem(`${SUBSCRIBE_KEY}.5`, kept)
        return subscribe.loadCandidates()
      },
      after() {
        expect([subscribe.candidates, subscribe.loading, readAccountItem(SUBSCRIBE_KEY)]).toEqual([[], false, null])
        expect(localStorage.getItem(`${SUBSCRIBE_KEY}.5`)).toBe(kept)
      },
    }
  },
  'assistants: the list': () => {
    const assistants = useAssistantStore()
    return {
      start() {
        assistants.assistants = [{ id: 1, uid: '880001' }] as never
        return assistants.refreshAssistantList()
      },
      after() {
        expect([assistants.assistants, assistants.isLoading, assistants.isAddLoading]).toEqual([[], false, false])
      },
    }
  },
  'camera positions: the remote cameras': () => {
    const cameras = useCameraPositionStore()
    return {
      start() {
        cameras.cameras = [{ id: 1, name: '主机位' }] as never
        return cameras.refreshRemoteCameras()
      },
      after() {
        expect([cameras.cameras, cameras.isLoading]).toEqual([[], false])
      },
    }
  },
}

describe('when the account leaves the window', () => {
  it.each(Object.keys(rows))('%s: cleared, its dialog closed, and A\'s late reply changes and shows nothing', async (name) => {
    const row = rows[name]!()
    let ended = false
    void row.start().then(
      () => (ended = true),
      () => (ended = true),
    )
    await settle()
    const sentByA = wire.sent.length
    expect(sentByA).toBeGreaterThan(0)

    setStorageAccount(6)
    accountLeft()
    wire.token = 'B'
    wire.open()
    for (let i = 0; i < 5; i++) await settle()

    row.after()
    expect(ended).toBe(false)
    expect(toasts).toEqual([])
    // Nothing of A's followed the reply (a reload, a second step) with B's token.
    expect(wire.sent.slice(sentByA)).toEqual([])
  })

  it("the next account's loads start afresh rather than wait on the last account's", async () => {
    const subscribe = useTechStatsSubscribe()
    void subscribe.loadCandidates()
    await settle()
    accountLeft()
    wire.token = 'B'
    wire.open()
    await expect(subscribe.loadCandidates()).resolves.toBe(true)
    expect(subscribe.candidates.map((room) => room.roomId)).toEqual([3])
    expect(wire.sent.at(-1)).toMatch(/ Bearer B$/)
  })
})
