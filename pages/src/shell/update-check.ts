// What a title bar shows when an update check completes, by the event's payload.
export type UpdateToast = { kind: 'error' | 'info' | 'success'; key: string }

export const updateToastDelayMs = 500

export function updateCheckToast(payload: unknown): UpdateToast | null {
  const status =
    typeof payload === 'string' ? payload : (payload as { status?: unknown } | null | undefined)?.status
  if (status === 'error') return { kind: 'error', key: 'toolbox.checkFailed' }
  if (status === 'update-not-available') return { kind: 'info', key: 'toolbox.latest' }
  if (status === 'update-available') return { kind: 'success', key: 'toolbox.newVersion' }
  return null
}
