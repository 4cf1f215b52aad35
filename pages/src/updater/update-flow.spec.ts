import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { initialUpdateState, releaseDay, UpdateFlow, wholePercent, type UpdateHost } from './update-flow'

type Handler = (payload: unknown) => void

function fakeHost(answers: Record<string, unknown> = {}) {
  const handlers = new Map<string, Handler>()
  const calls: string[] = []
  let closes = 0
  const host: UpdateHost = {
    invoke: vi.fn(async (command: string) => {
      calls.push(command)
      const answer = answers[command]
      if (answer instanceof Error) throw answer
      return answer === undefined ? null : answer
    }),
    listen: vi.fn(async (event: string, handler: Handler) => {
      handlers.set(event, handler)
      return () => handlers.delete(event)
    }),
    closeWindow: vi.fn(async () => {
      closes++
    }),
  }
  const raise = (event: string, payload: unknown = null) => handlers.get(event)?.(payload)
  return { host, handlers, calls, raise, closes: () => closes }
}

async function openFlow(answers: Record<string, unknown> = {}) {
  const fake = fakeHost({
    get_new_version_info: { releaseDate: '2026-12-16T08:30:00+08:00', releaseNotes: 'a\nb', version: '3.3.0' },
    ...answers,
  })
  const flow = new UpdateFlow(initialUpdateState(), fake.host, window)
  await flow.open()
  return { flow, state: flow.state, ...fake }
}

const installs = (calls: string[]) => calls.filter((c) => c === 'quit_and_install_update').length

describe('release texts', () => {
  it.each([
    ['2026-12-16T08:30:00+08:00', '2026-12-16'],
    ['2026-12-16', '2026-12-16'],
    ['', ''],
    [null, ''],
  ])('the release day of %s is %s', (date, day) => {
    expect(releaseDay(date)).toBe(day)
  })

  it.each([
    [0, 0],
    [42, 42],
    [41.6, 42],
    [100, 100],
    [130, 100],
    [-3, 0],
    ['57', 57],
    ['abc', 0],
    [null, 0],
  ])('progress %s shows %s', (payload, percent) => {
    expect(wholePercent(payload)).toBe(percent)
  })
})

describe('the update window', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('shows the pending update and listens to the three download events', async () => {
    const { state, handlers } = await openFlow()
    expect(state.info).toEqual({ releaseDate: '2026-12-16T08:30:00+08:00', releaseNotes: 'a\nb', version: '3.3.0' })
    expect([...handlers.keys()].sort()).toEqual([
      'update-check-complete',
      'update-download-error',
      'update-download-progress',
      'update-downloaded',
    ])
    expect(state.phase).toBe('wait-download')
  })

  it('shows the version a later check found, which "update now" downloads', async () => {
    const { state, raise, host } = await openFlow()
    const newer = { releaseDate: '', releaseNotes: '', version: '3.4.0' }
    host.invoke = vi.fn(async (command: string) => (command === 'get_new_version_info' ? newer : null))
    raise('update-check-complete', 'update-not-available')
    await vi.waitFor(() => expect(host.invoke).not.toHaveBeenCalled())
    raise('update-check-complete', 'update-available')
    await vi.waitFor(() => expect(state.info?.version).toBe('3.4.0'))
  })

  it('goes busy on "update now", downloading at the first progress, and asks only once', async () => {
    const { flow, state, raise, calls } = await openFlow()
    await flow.download()
    await flow.download()
    expect(state.busy).toBe(true)
    expect(calls.filter((c) => c === 'download_update')).toHaveLength(1)
    raise('update-download-progress', 0)
    expect(state).toMatchObject({ phase: 'downloading', busy: false, percent: 0 })
    raise('update-download-progress', 57)
    expect(state.percent).toBe(57)
  })

  it('counts down from 15 after the download and installs when it reaches 1, 14 seconds later', async () => {
    const { state, raise, calls } = await openFlow()
    raise('update-downloaded')
    expect(state).toMatchObject({ phase: 'wait-install', percent: 100, countdown: 15 })
    await vi.advanceTimersByTimeAsync(13_000)
    expect(state.countdown).toBe(2)
    expect(installs(calls)).toBe(0)
    await vi.advanceTimersByTimeAsync(1_000)
    expect(state.countdown).toBe(1)
    expect(installs(calls)).toBe(1)
    await vi.advanceTimersByTimeAsync(10_000)
    expect(installs(calls)).toBe(1)
  })

  it('restarts, not doubles, the countdown when a second download finishes', async () => {
    const { state, raise } = await openFlow()
    raise('update-downloaded')
    await vi.advanceTimersByTimeAsync(5_000)
    raise('update-downloaded')
    expect(state.countdown).toBe(15)
    await vi.advanceTimersByTimeAsync(3_000)
    expect(state.countdown).toBe(12)
  })

  it.each([
    ['"install later", which closes the window', (flow: UpdateFlow) => flow.installLater(), 0, 1],
    ['"restart & install", which installs at once', (flow: UpdateFlow) => flow.installNow(), 1, 0],
    ['closing the window', (flow: UpdateFlow) => flow.close(), 0, 0],
  ])('stops the countdown on %s', async (_what, act, installCount, closeCount) => {
    const { flow, raise, calls, closes } = await openFlow()
    raise('update-downloaded')
    await vi.advanceTimersByTimeAsync(2_000)
    await act(flow)
    await vi.advanceTimersByTimeAsync(30_000)
    expect(installs(calls)).toBe(installCount)
    expect(closes()).toBe(closeCount)
  })

  it('returns to "wait-download" with the failure on a download error, also during the countdown', async () => {
    const { flow, state, raise, calls } = await openFlow()
    await flow.download()
    raise('update-download-progress', 30)
    raise('update-download-error', 'the package does not match its signature')
    expect(state).toMatchObject({ phase: 'wait-download', busy: false, failed: true })
    raise('update-downloaded')
    raise('update-download-error', 'late')
    await vi.advanceTimersByTimeAsync(30_000)
    expect(installs(calls)).toBe(0)
  })

  it.each([
    ['null', null],
    ['a refused call', new Error('Command quit_and_install_update failed')],
  ])('treats %s from the installation as a failed download', async (_what, answer) => {
    const { flow, state, raise } = await openFlow({ quit_and_install_update: answer })
    raise('update-downloaded')
    await flow.installNow()
    expect(state).toMatchObject({ phase: 'wait-download', failed: true, installing: false })
    await flow.download()
    expect(state.busy).toBe(true)
  })

  it('a refused download call ends busy with the failure', async () => {
    const { flow, state } = await openFlow({ download_update: new Error('no bridge') })
    await flow.download()
    expect(state).toMatchObject({ busy: false, failed: true, phase: 'wait-download' })
  })

  it('stops listening when closed, even to listeners confirmed after the close', async () => {
    const fake = fakeHost()
    let confirm: (() => void) | undefined
    fake.host.listen = vi.fn(
      (event: string, handler: Handler) =>
        new Promise<() => void>((resolve) => {
          fake.handlers.set(event, handler)
          const prior = confirm
          confirm = () => {
            prior?.()
            resolve(() => fake.handlers.delete(event))
          }
        }),
    )
    const flow = new UpdateFlow(initialUpdateState(), fake.host, window)
    const opening = flow.open()
    flow.close()
    confirm?.()
    await opening
    expect(fake.handlers.size).toBe(0)
  })

  it('shows nothing when no update is pending', async () => {
    const { state } = await openFlow({ get_new_version_info: null })
    expect(state.info).toBeNull()
  })
})
