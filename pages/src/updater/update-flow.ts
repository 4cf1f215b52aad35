// What the update window does, apart from how it looks: it shows the pending update, downloads it on
// request, follows the host's download events and installs 14 seconds after the download finished (or at
// once on request). The host, the timers and the window close are passed in, so tests drive them.

export type UpdatePhase = 'wait-download' | 'downloading' | 'wait-install'

export interface NewVersionInfo {
  releaseDate: string
  releaseNotes: string
  version: string
}

export interface UpdateState {
  phase: UpdatePhase
  busy: boolean // "立即更新" pressed, no progress yet
  installing: boolean // the installation was asked for; the host ends the process when it starts
  percent: number
  countdown: number
  failed: boolean // the last download or installation failed
  info: NewVersionInfo | null
}

export interface UpdateHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>
  closeWindow(): Promise<unknown>
}

export interface IntervalClock {
  setInterval(handler: () => void, ms: number): unknown
  clearInterval(id: unknown): void
}

export const countdownStart = 15
export const countdownTickMs = 1000
export const updateEvents = ['update-download-progress', 'update-downloaded', 'update-download-error'] as const
const checkEvent = 'update-check-complete' as const

export function initialUpdateState(): UpdateState {
  return { phase: 'wait-download', busy: false, installing: false, percent: 0, countdown: countdownStart, failed: false, info: null }
}

// The day part of an RFC 3339 date ("" when there is none).
export function releaseDay(releaseDate: string | undefined | null): string {
  if (!releaseDate) return ''
  const at = releaseDate.indexOf('T')
  return at < 0 ? releaseDate : releaseDate.slice(0, at)
}

// The host sends whole numbers; anything else is rounded and kept within 0-100.
export function wholePercent(payload: unknown): number {
  const value = Math.round(Number(payload))
  if (!Number.isFinite(value)) return 0
  return Math.min(100, Math.max(0, value))
}

function readInfo(answer: unknown): NewVersionInfo | null {
  if (!answer || typeof answer !== 'object') return null
  const record = answer as Record<string, unknown>
  const text = (value: unknown) => (typeof value === 'string' ? value : '')
  return { releaseDate: text(record.releaseDate), releaseNotes: text(record.releaseNotes), version: text(record.version) }
}

export class UpdateFlow {
  private timer: unknown = null
  private unlisteners: Array<() => void> = []
  private closed = false

  constructor(
    readonly state: UpdateState,
    private readonly host: UpdateHost,
    private readonly clock: IntervalClock,
  ) {}

  async open(): Promise<void> {
    const handlers: Record<(typeof updateEvents)[number] | typeof checkEvent, (payload: unknown) => void> = {
      'update-download-progress': (payload) => this.onProgress(payload),
      'update-downloaded': () => this.onDownloaded(),
      'update-download-error': () => this.onFailure(),
      // A later check found another version: this window shows the one "立即更新" will download.
      [checkEvent]: (payload) => {
        if (payload === 'update-available') void this.readInfo()
      },
    }
    await Promise.all(
      [...updateEvents, checkEvent].map(async (name) => {
        const unlisten = await this.host.listen(name, handlers[name]).catch(() => null)
        if (!unlisten) return
        // Closed before the host confirmed the listener: stop it at once.
        if (this.closed) unlisten()
        else this.unlisteners.push(unlisten)
      }),
    )
    await this.readInfo()
  }

  private async readInfo(): Promise<void> {
    try {
      this.state.info = readInfo(await this.host.invoke('get_new_version_info'))
    } catch {
      this.state.info = null
    }
  }

  // "立即更新".
  async download(): Promise<void> {
    if (this.state.busy || this.state.phase !== 'wait-download') return
    this.state.busy = true
    this.state.failed = false
    try {
      await this.host.invoke('download_update')
    } catch {
      this.onFailure()
    }
  }

  // "重启应用完成安装".
  installNow(): Promise<void> {
    this.stopCountdown()
    return this.install()
  }

  // "稍后安装": the package stays in the host for a later installation.
  installLater(): Promise<unknown> {
    this.stopCountdown()
    return this.host.closeWindow().catch(() => undefined)
  }

  // "稍后更新".
  later(): Promise<unknown> {
    return this.host.closeWindow().catch(() => undefined)
  }

  close(): void {
    this.closed = true
    this.stopCountdown()
    for (const unlisten of this.unlisteners.splice(0)) unlisten()
  }

  private onProgress(payload: unknown): void {
    if (this.state.phase === 'wait-install') return
    this.state.percent = wholePercent(payload)
    this.state.phase = 'downloading'
    this.state.busy = false
  }

  private onDownloaded(): void {
    this.state.phase = 'wait-install'
    this.state.percent = 100
    this.state.busy = false
    this.state.countdown = countdownStart
    this.stopCountdown()
    this.timer = this.clock.setInterval(() => this.tick(), countdownTickMs)
  }

  private tick(): void {
    this.state.countdown -= 1
    if (this.state.countdown <= 1) {
      this.stopCountdown()
      void this.install()
    }
  }

  private onFailure(): void {
    this.stopCountdown()
    this.state.busy = false
    this.state.installing = false
    this.state.phase = 'wait-download'
    this.state.percent = 0
    this.state.failed = true
  }

  private async install(): Promise<void> {
    if (this.state.installing) return
    this.state.installing = true
    let answer: unknown
    try {
      answer = await this.host.invoke('quit_and_install_update')
    } catch {
      answer = null
    }
    // The process ends when the installer starts; an answer of null means it did not start, and the
    // package has to be downloaded again.
    if (answer === null || answer === undefined) this.onFailure()
  }

  private stopCountdown(): void {
    if (this.timer !== null) this.clock.clearInterval(this.timer)
    this.timer = null
  }
}
